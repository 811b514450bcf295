#include "file_tags.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "tag_limits.h"

namespace {

class QuietListener : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

// Damaged tags are simply not read; TagLib's reports of them stay off stderr.
void SilenceTagLib() {
    static std::once_flag once;
    static QuietListener listener;
    std::call_once(once, [] { TagLib::setDebugListener(&listener); });
}

template <size_t N>
void Put(wchar_t (&dest)[N], const TagLib::String& text) {
    const std::wstring wide = text.toWString();
    const size_t n = std::min(wide.size(), N - 1);
    std::wmemcpy(dest, wide.data(), n);
    dest[n] = 0;
}

}  // namespace

bool ReadFileTagsInto(const std::string& path, VlTagInfo* tags) {
    SilenceTagLib();
    if (!tag_limits::TagReadRefusal(path).empty()) return false;
    TagLib::FileRef file(path.c_str(), false);
    if (file.isNull() || !file.tag() || file.tag()->isEmpty()) return false;
    const TagLib::Tag& tag = *file.tag();
    Put(tags->title, tag.title());
    Put(tags->artist, tag.artist());
    Put(tags->album, tag.album());
    Put(tags->comment, tag.comment());
    Put(tags->genre, tag.genre());
    tags->year = static_cast<int32_t>(std::min(tag.year(), 9999u));
    tags->track = static_cast<int32_t>(std::min(tag.track(), 9999u));
    return true;
}

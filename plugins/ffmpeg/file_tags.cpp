#include "file_tags.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <mutex>

#include "plugin_common.h"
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

const char* const kKeys[5] = {"TITLE", "ARTIST", "ALBUM", "COMMENT", "GENRE"};

// Every value of each key; the tag's own reading where the property map has none under that name.
void TakeTag(const TagLib::Tag& tag, const TagLib::PropertyMap& properties, FileTags& tags) {
    const TagLib::String single[5] = {tag.title(), tag.artist(), tag.album(), tag.comment(), tag.genre()};
    for (int f = 0; f < 5; ++f) {
        const auto found = properties.find(kKeys[f]);
        if (found != properties.end() && !found->second.isEmpty()) {
            for (const TagLib::String& value : found->second)
                if (!value.isEmpty()) tags.texts[f].push_back(value.toWString());
        } else if (!single[f].isEmpty()) {
            tags.texts[f].push_back(single[f].toWString());
        }
    }
    tags.year = static_cast<int32_t>(std::min(tag.year(), 9999u));
    tags.track = static_cast<int32_t>(std::min(tag.track(), 9999u));
}

std::wstring Joined(const std::vector<std::wstring>& values) {
    std::wstring joined;
    for (const std::wstring& value : values) {
        if (!joined.empty()) joined += L"; ";
        joined += value;
    }
    return joined;
}

}  // namespace

bool ReadFileTagsInto(const std::string& path, FileTags& tags) {
    tags = FileTags{};
    SilenceTagLib();
    if (!tag_limits::TagReadRefusal(path).empty()) return false;
    TagLib::FileRef file(path.c_str(), false);
    if (!file.isNull()) {
        if (!file.tag() || file.tag()->isEmpty()) return false;
        TakeTag(*file.tag(), file.file()->properties(), tags);
        return true;
    }
    // A format TagLib does not know may still end in an APEv2 tag (TAK files carry theirs so);
    // TagLib's APE reader finds it without reading the audio.
    TagLib::APE::File ape(path.c_str(), false);
    if (!ape.isValid() || !ape.APETag() || ape.APETag()->isEmpty()) return false;
    TakeTag(*ape.APETag(), ape.APETag()->properties(), tags);
    return true;
}

void FillTagRecord(const FileTags& tags, VlTagInfo* record) {
    wchar_t* fields[5] = {record->title, record->artist, record->album, record->comment, record->genre};
    const size_t sizes[5] = {std::size(record->title), std::size(record->artist), std::size(record->album),
                             std::size(record->comment), std::size(record->genre)};
    for (int f = 0; f < 5; ++f) PutWide(fields[f], sizes[f], Joined(tags.texts[f]));
    record->year = tags.year;
    record->track = tags.track;
}

void GiveTagTexts(const FileTags& tags, VlTagTextSink sink, void* context) {
    for (int f = 0; f < 5; ++f)
        for (const std::wstring& value : tags.texts[f]) sink(context, f, value.data(), static_cast<int32_t>(value.size()));
}

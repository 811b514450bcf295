#include "engine/input/ogg_file_tags.h"

#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include "engine/input/ogg_header_comments.h"
#include "engine/input/tags.h"
#include "engine/input/vorbis_comments.h"
#include "platform/text.h"
#include "tag_limits.h"

namespace vl {

bool ReadOggFileTags(const std::wstring& path, TagInfo& tags) {
    if (path.empty()) return false;
    const std::string native = NativePath(path);
    if (!tag_limits::TagReadRefusal(native).empty()) return false;
    PrepareTagLib();
    TagLib::Ogg::Vorbis::File file(native.c_str(), false);
    OggComments slots;
    // The decoder needs the setup header after the comments: a file cut before its end plays
    // nothing, and has no tags either. TagLib reads only a file whose first stream is Vorbis.
    if (!file.isValid() || !file.tag() || !file.packet(2).startsWith("\x05vorbis")) {
        if (!ReadOggHeaderComments(path, kVorbisMagic, slots)) return false;
        FillFromVideo(path, slots);
        CommentsToTags(slots, tags);
        return true;
    }
    // Each slot has one key, and a key's values come in the file's order: a later comment
    // still replaces an earlier one.
    for (const auto& field : file.tag()->fieldListMap()) {
        const std::string key = field.first.to8Bit(true);
        for (const TagLib::String& value : field.second) {
            const std::string text = key + "=" + value.to8Bit(true);
            ReadOggComment(text.data(), text.size(), slots);
        }
    }
    FillFromVideo(path, slots);
    CommentsToTags(slots, tags);
    return true;
}

void FillFromVideo(const std::wstring& path, OggComments& slots) {
    if (!LacksName(slots)) return;
    OggComments video;
    if (ReadOggHeaderComments(path, kTheoraMagic, video)) FillEmptySlots(slots, video);
}

}  // namespace vl

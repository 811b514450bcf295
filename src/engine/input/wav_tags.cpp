/*
 * Reads a WAV file's tags through TagLib. The ID3v2 tag is read first, then the INFO tag fills
 * only the fields still empty, so ID3v2 wins wherever both tags carry a value. ReadWavTags checks
 * the path before the read runs inside OneLegacyCharset.
 */
#include "engine/input/wav_tags.h"

#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

#include "engine/input/tags.h"
#include "platform/text.h"
#include "tag_limits.h"

namespace vl {

namespace {

// Tag::properties() is not virtual: the caller asks the tag's own kind, for every value.
void TakeEmpty(const TagLib::Tag& tag, const TagLib::PropertyMap& properties, TagInfo& tags) {
    // Only an empty field takes a value, so the second tag fills gaps without overwriting the
    // first.
    auto fill = [](std::wstring& dest, const std::wstring& src) {
        if (dest.empty()) dest = src;
    };
    fill(tags.title, JoinedProperty(properties, "TITLE", tag.title()));
    fill(tags.artist, JoinedProperty(properties, "ARTIST", tag.artist()));
    fill(tags.album, JoinedProperty(properties, "ALBUM", tag.album()));
    fill(tags.comment, tag.comment().toWString());
    fill(tags.genre, tag.genre().toWString());
    // A zero year or track counts as unset. Values above 9999 or 65535 are dropped before the
    // narrowing cast.
    if (tags.year == 0 && tag.year() <= 9999) tags.year = static_cast<int32_t>(tag.year());
    if (tags.track == 0 && tag.track() <= 0xFFFF) tags.track = static_cast<int32_t>(tag.track());
}

bool ReadWavTagsOnce(const std::string& native, TagInfo& tags) {
    TagLib::RIFF::WAV::File file(native.c_str(), false);
    if (!file.isValid()) return false;
    const bool id3 = file.hasID3v2Tag() && !file.ID3v2Tag()->isEmpty();
    const bool info = file.hasInfoTag() && !file.InfoTag()->isEmpty();
    if (!id3 && !info) return false;
    // The output is reset only once a tag is known to exist, so a false return leaves the caller's
    // tags as they were.
    tags = TagInfo{};
    if (id3) TakeEmpty(*file.ID3v2Tag(), file.ID3v2Tag()->properties(), tags);
    if (info) TakeEmpty(*file.InfoTag(), file.InfoTag()->properties(), tags);
    return true;
}

}  // namespace

bool ReadWavTags(const std::wstring& path, TagInfo& tags) {
    const std::string native = NativePath(path);
    // A non-empty refusal from the tag limits means the file is not opened at all.
    if (path.empty() || !tag_limits::TagReadRefusal(native).empty()) return false;
    PrepareTagLib();
    return OneLegacyCharset([&] { return ReadWavTagsOnce(native, tags); });
}

}  // namespace vl

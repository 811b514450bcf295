#pragma once
// Vorbis comments ("KEY=value" texts in UTF-8) into the seven slots the player shows, and from
// there into a TagInfo record.
#include <cstddef>
#include <string>

#include "engine/types.h"

namespace vl {

enum OggCommentSlot {
    kOggDate = 0,
    kOggTrackNumber,
    kOggTitle,
    kOggArtist,
    kOggAlbum,
    kOggGenre,
    kOggComment,
    kOggSlotCount
};

// Each slot's text whole; several comments with one key joined with "; " in the file's order
// (DATE and TRACKNUMBER keep their first).
struct OggComments {
    std::wstring slot[kOggSlotCount];
};

// Decodes at most `length` bytes of UTF-8 (stopping at a NUL). A byte that cannot start a
// character, or a sequence cut short, ends the text.
std::wstring DecodeUtf8Value(const char* text, size_t length);
// One comment into its slot (keys compared without regard to case); a text without '=' and
// unknown keys are ignored.
void ReadOggComment(const char* text, size_t length, OggComments& slots);
// track and year from the leading digits of TRACKNUMBER and DATE; the texts copied.
void CommentsToTags(const OggComments& slots, TagInfo& tags);

}  // namespace vl

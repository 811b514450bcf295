#pragma once
// The tags a playlist entry keeps, in a compact form: the engine's TagInfo (five fixed
// 255-character buffers, about 5 KB) is made only where the engine fills it or a reader of
// tags asks for one.
#include <cstdint>
#include <string>

#include "engine/types.h"

namespace vl {

struct EntryTags {
    std::wstring title, artist, album, comment, genre;
    int32_t year = 0;
    int32_t track = 0;

    EntryTags() = default;
    explicit EntryTags(const TagInfo& tags) { *this = tags; }
    EntryTags& operator=(const TagInfo& tags);
    TagInfo ToTagInfo() const;
};

class PlayerEngine;
// The open source's tags into an entry's (which stay as they were where the engine reads none).
void TakeEngineTags(PlayerEngine& engine, EntryTags& tags);

}  // namespace vl

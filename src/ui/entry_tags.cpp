/*
 * Refreshes an entry's tags through a copy seeded with its old values.
 */
#include "ui/entry_tags.h"

#include "engine/player_engine.h"

namespace vl {

void TakeEngineTags(PlayerEngine& engine, EntryTags& tags) {
    TagInfo read = tags;
    engine.GetTagInfo(read);
    tags = read;
}

}  // namespace vl

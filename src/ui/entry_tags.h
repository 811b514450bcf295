#pragma once
// The tags a playlist entry keeps: the engine's record, refreshed from the open source.
#include "engine/types.h"

namespace vl {

using EntryTags = TagInfo;

class PlayerEngine;
// The open source's tags into an entry's (which stay as they were where the engine reads none).
void TakeEngineTags(PlayerEngine& engine, EntryTags& tags);

}  // namespace vl

#pragma once
// For tests that plant a state the engine only reaches by playing: a stream state, plug-in entries.
#include <atomic>
#include <vector>

#include "engine/player_engine.h"

namespace vl {

struct EngineTestAccess {
    static std::atomic<int>& StreamState(PlayerEngine& engine) { return engine.streamState; }
    static std::vector<PluginEntry>& Plugins(PlayerEngine& engine) { return engine.plugins.entries_; }
    // The decode thread has gone on into a queued track that is not heard yet.
    static bool JoinAhead(PlayerEngine& engine) { return engine.heardPending != 0; }
};

}  // namespace vl

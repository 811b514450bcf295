#pragma once
// Brings files without gain tags to the loudness of tagged ones: the entry playing and the few
// after it are measured in the background (engine/loudness, by the versolune-play beside the
// program), and the engine takes what was
// measured as their tags. With ReplayGain off, or measuring switched off, nothing is measured
// and untagged files play at the untagged gain.
//
// Threads: the owner's (the window's or the terminal player's main thread).
#include <atomic>
#include <memory>
#include <vector>

#include "engine/loudness/loudness_cache.h"
#include "engine/loudness/loudness_scanner.h"
#include "engine/player_engine.h"
#include "ui/playlist.h"

namespace vl {

// The jobs for the list at index: the files of the next `ahead` entries in order, then the
// entry itself (an album played in order is one job of all its entries, first); only the
// entry in shuffle, where the next is not known. Streams are left out.
std::vector<LoudnessJob> LoudnessWork(const Playlist& playlist, int index, int ahead);

class BackgroundLoudness {
public:
    BackgroundLoudness();
    // The engine asks the cache for the gains of untagged files from now on.
    void Attach(PlayerEngine& engine);
    // The list is at index now.
    void Follow(const Playlist& playlist, int index, const ReplayGainSettings& settings);
    LoudnessScanner& Scanner() { return *scanner_; }

private:
    static constexpr int kAhead = 3;
    LoudnessCache cache_;
    std::atomic<bool> use_{true};
    std::unique_ptr<LoudnessScanner> scanner_;
};

}  // namespace vl

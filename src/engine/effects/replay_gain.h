#pragma once
// The ReplayGain stage: one gain over the decoded PCM of a file, before the effects. The gain
// follows the settings (mode, preamp, the gain of untagged files, clipping prevention), the
// open file's tags and whether the playlist plays an album in order (the auto mode).
//
// Threads: the user interface sets settings, tags and the album flag; the decode thread calls
// Apply. The gain is one atomic value, so a change takes effect at the next buffer.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/types.h"

namespace vl {

// What the settings and tags give: the gain in dB before clipping prevention, which tag gain
// it came from ("track", "album", "lame" for the encoder's header, "none" for untagged, "off"),
// the linear scale applied, and whether the scale is brought down as the audio passes so that
// no sample clips (a raise with no peak to hold it by).
struct ReplayGainChoice {
    const char* source = "off";
    double gainDb = 0;
    double scale = 1.0;
    bool guarded = false;
};
ReplayGainChoice ChooseReplayGain(const ReplayGainTags& tags, const ReplayGainSettings& settings, bool albumInOrder);

class ReplayGain {
public:
    void SetSettings(const ReplayGainSettings& settings);
    ReplayGainSettings Settings() const;
    // The open file's tags; Clear for a source without gain (a stream).
    void SetTags(const ReplayGainTags& tags);
    void Clear();
    ReplayGainTags Tags() const;
    void SetAlbumInOrder(bool inOrder);
    ReplayGainChoice Choice() const;

    // Scales length bytes of interleaved PCM (8, 16, 24 or 32 bits) in place, saturating; a
    // guarded raise is first lowered so that the loudest sample of the track so far fits.
    // Called by one thread (the decode thread); allocates nothing.
    void Apply(uint8_t* data, uint32_t length, int bits);
    // True when Apply leaves every sample as it is (any thread).
    bool Unity() const { return gainQ16_.load(std::memory_order_relaxed) == 65536; }

private:
    void Update();  // under mutex_

    mutable std::mutex mutex_;
    ReplayGainSettings settings_;
    ReplayGainTags tags_;
    bool active_ = false;
    bool albumInOrder_ = false;
    std::atomic<int32_t> gainQ16_{65536};  // 65536 = unity
    std::atomic<bool> guarded_{false};
    std::atomic<uint32_t> generation_{0};  // a new choice: the guard forgets the peaks it saw
    // The decode thread's own: the generation it follows and the guard's limit on the gain.
    uint32_t seenGeneration_ = 0;
    int64_t limitQ16_ = INT64_MAX;
};

}  // namespace vl

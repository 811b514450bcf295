#pragma once
// Overlaps the end of one track with the start of the next: the last frames of the track that
// ends are held back, then mixed into the first frames of the next with equal-power curves
// (the old one by cos, the new one by sin of a quarter turn), so that two unrelated signals
// keep their summed power through the overlap.
//
// Threads: the decode thread alone. Prepare allocates (at the start of a run); the rest does not.
#include <cstdint>
#include <vector>

namespace vl {

class Crossfade {
public:
    // For a run of this format: overlaps of up to `frames` (0: none), buffers of up to
    // maxBufferBytes. Forgets what was held.
    void Prepare(uint32_t frames, int bits, int channels, uint32_t maxBufferBytes);
    bool Enabled() const { return frames_ > 0; }
    bool Holding() const { return state_ == State::kHolding; }
    bool Mixing() const { return state_ == State::kMixing; }

    // A buffer of the ending track whose first frame is frame `at` of `total`: the frames
    // within the last ones of the track are held back (with, when the track runs longer than it
    // said, the oldest held ones given back first). Returns the bytes of data to play now.
    uint32_t Hold(uint8_t* data, uint32_t length, uint64_t at, uint64_t total);
    // The next track has begun: its first frames take what is held.
    void BeginMix();
    // Mixes what is held into a buffer of the next track.
    void Mix(uint8_t* data, uint32_t length);
    // The next track did not come: the held frames, as they were, up to room bytes; returns
    // the bytes written (0 once all were given).
    uint32_t TakeHeld(uint8_t* out, uint32_t room);
    void Clear();

private:
    enum class State { kIdle, kHolding, kMixing };

    uint32_t frames_ = 0;
    int bits_ = 16;
    int channels_ = 2;
    uint32_t frameBytes_ = 4;
    State state_ = State::kIdle;
    std::vector<uint8_t> held_;
    uint32_t heldFrames_ = 0;
    uint32_t position_ = 0;  // frames of held_ mixed (or given back) so far
};

}  // namespace vl

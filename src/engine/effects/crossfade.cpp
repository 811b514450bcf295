/*
 * Holds back the last frames of an ending track and blends them into the start of the next. Hold
 * fills held_ while the old track plays, BeginMix switches from holding to mixing, and Mix fades
 * held_ out against the new buffers. TakeHeld instead drains held_ unchanged when no next track
 * follows. Samples are widened to 32-bit full scale for the blend, so all four widths share one
 * path.
 */
#include "engine/effects/crossfade.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vl {

namespace {

// Little-endian bytes, left-aligned into the top of an int32; 8-bit data is unsigned, so 128
// becomes 0.
int32_t ReadSample(const uint8_t* p, int bits) {
    switch (bits) {
        case 8:
            return (static_cast<int32_t>(p[0]) - 128) << 24;
        case 16:
            return static_cast<int32_t>(static_cast<uint32_t>(p[0] | (p[1] << 8)) << 16);
        case 24:
            return static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24));
        default:
            return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24));
    }
}

// v at 32-bit full scale, rounded and saturated to the format.
void WriteSample(uint8_t* p, int bits, double v) {
    const double full = 2147483648.0;
    const int shift = 32 - bits;
    const double step = std::ldexp(1.0, shift);
    // For 16 bits the step is 65536 and the clamp range is -32768..32767.
    double q = std::nearbyint(v / step);
    const double top = full / step - 1, bottom = -full / step;
    q = std::clamp(q, bottom, top);
    const int64_t s = static_cast<int64_t>(q);
    switch (bits) {
        case 8:
            // 8-bit output goes back to unsigned by adding 128 again.
            p[0] = static_cast<uint8_t>(s + 128);
            break;
        default:
            for (int k = 0; k < bits / 8; ++k) p[k] = static_cast<uint8_t>((static_cast<uint64_t>(s) >> (8 * k)) & 0xFF);
            break;
    }
}

}  // namespace

void Crossfade::Prepare(uint32_t frames, int bits, int channels, uint32_t maxBufferBytes) {
    // Any width other than 8, 16, 24 or 32 bits, or no channels, disables the overlap.
    frames_ = (bits == 8 || bits == 16 || bits == 24 || bits == 32) && channels > 0 ? frames : 0;
    bits_ = bits;
    channels_ = channels;
    frameBytes_ = static_cast<uint32_t>(bits / 8 * std::max(1, channels));
    // Room for the overlap plus one whole buffer, because Hold copies a buffer in before it
    // returns the excess.
    held_.assign(frames_ ? (static_cast<size_t>(frames_) * frameBytes_ + maxBufferBytes) : 0, 0);
    Clear();
}

void Crossfade::Clear() {
    state_ = State::kIdle;
    heldFrames_ = 0;
    position_ = 0;
}

uint32_t Crossfade::Hold(uint8_t* data, uint32_t length, uint64_t at, uint64_t total) {
    if (!frames_ || state_ == State::kMixing) return length;
    const uint32_t frames = length / frameBytes_;
    // First frame of the overlap. Example: frames_ 1000 and total 5000 give from 4000.
    const uint64_t from = total > frames_ ? total - frames_ : 0;
    if (state_ == State::kIdle) {
        if (at + frames <= from) return length;
        state_ = State::kHolding;
    }
    // Frames before from still play now. A buffer at 3900 with 200 frames keeps 100 and holds 100.
    const uint32_t keep = at >= from ? 0 : static_cast<uint32_t>(from - at);
    uint32_t taken = frames - keep;
    // Never more than the room beside the overlap (a buffer larger than the one announced).
    taken = std::min<uint32_t>(taken, static_cast<uint32_t>(held_.size() / frameBytes_) - heldFrames_);
    std::memcpy(held_.data() + static_cast<size_t>(heldFrames_) * frameBytes_, data + keep * frameBytes_,
                static_cast<size_t>(taken) * frameBytes_);
    heldFrames_ += taken;
    uint32_t out = keep;
    if (heldFrames_ > frames_) {
        // The track runs past the length it said: the oldest held frames play now.
        const uint32_t excess = heldFrames_ - frames_;
        // The excess is copied out first, into the spot after the kept frames, before held_ shifts
        // over it.
        std::memmove(data + out * frameBytes_, held_.data(), static_cast<size_t>(excess) * frameBytes_);
        std::memmove(held_.data(), held_.data() + static_cast<size_t>(excess) * frameBytes_,
                     static_cast<size_t>(frames_) * frameBytes_);
        heldFrames_ = frames_;
        out += excess;
    }
    return out * frameBytes_;
}

void Crossfade::BeginMix() {
    if (state_ != State::kHolding) return;
    // With nothing held there is nothing to fade, so the state returns to idle.
    state_ = heldFrames_ > 0 ? State::kMixing : State::kIdle;
    position_ = 0;
}

void Crossfade::Mix(uint8_t* data, uint32_t length) {
    if (state_ != State::kMixing) return;
    const uint32_t frames = length / frameBytes_;
    const int width = bits_ / 8;
    // The fade spreads a quarter turn over the held frames.
    const double quarter = std::numbers::pi / 2 / heldFrames_;
    for (uint32_t f = 0; f < frames && position_ < heldFrames_; ++f, ++position_) {
        // Sampling each frame at its midpoint makes the curves mirror each other. With 2 held
        // frames, t is pi/8 and then 3pi/8.
        const double t = (position_ + 0.5) * quarter;
        const double fadeOut = std::cos(t), fadeIn = std::sin(t);
        uint8_t* in = data + static_cast<size_t>(f) * frameBytes_;
        const uint8_t* old = held_.data() + static_cast<size_t>(position_) * frameBytes_;
        for (int c = 0; c < channels_; ++c, in += width, old += width)
            WriteSample(in, bits_, ReadSample(old, bits_) * fadeOut + ReadSample(in, bits_) * fadeIn);
    }
    // Frames past the held ones pass through untouched, and the next buffer is not mixed.
    if (position_ >= heldFrames_) Clear();
}

uint32_t Crossfade::TakeHeld(uint8_t* out, uint32_t room) {
    if (state_ != State::kHolding) return 0;
    // Whole frames only; a partial frame of room is left unused.
    const uint32_t n = std::min(room / frameBytes_, heldFrames_ - position_);
    std::memcpy(out, held_.data() + static_cast<size_t>(position_) * frameBytes_, static_cast<size_t>(n) * frameBytes_);
    position_ += n;
    if (position_ >= heldFrames_) Clear();
    return n * frameBytes_;
}

}  // namespace vl

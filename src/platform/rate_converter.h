#pragma once
// Interleaved PCM from one sample rate to another, for a device that does not take the source's
// rate. Windowed-sinc interpolation (a Blackman-windowed kernel of 32 zero crossings a side, its
// cut-off just below the narrower rate's Nyquist frequency), so neither images above the source's band
// nor, when it narrows, aliases of what the device cannot carry are heard, as linear
// interpolation would let through. Output frame k is the source at time k * inRate / outRate,
// counted exactly (no drift). Everything is allocated by Configure; Process allocates nothing.
#include <cstdint>
#include <vector>

namespace vl {

class RateConverter {
public:
    // inBits: 8 (unsigned), 16, 24 (packed) or 32; at most maxInFrames frames a call. False for
    // arguments it cannot take or when memory runs out.
    bool Configure(int inRate, int outRate, int channels, int inBits, uint32_t maxInFrames);
    // The most output frames a call with `inFrames` frames gives.
    uint32_t MaxOutFrames(uint32_t inFrames) const;
    // Takes all `inFrames` frames (at most maxInFrames) and writes the output frames they complete
    // as 32-bit samples into `out`, which has room for MaxOutFrames(inFrames); returns their count.
    // The last frames of a run stay in the converter until more come (a fraction of a millisecond).
    uint32_t Process(const uint8_t* in, uint32_t inFrames, int32_t* out);
    // Forgets what it holds: the next input starts a new run.
    void Reset();

private:
    int inRate_ = 0, outRate_ = 0, channels_ = 0, inBits_ = 0;
    uint32_t maxIn_ = 0;
    int half_ = 0;                 // kernel taps on each side of an output's time
    std::vector<float> kernel_;    // a row of 2 * half_ taps for each of kPhases + 1 fractions
    std::vector<float> taps_;      // the row of the output being made
    std::vector<double> history_;  // interleaved input frames, the kernel's reach and room for a call
    uint32_t held_ = 0;            // frames in history_
    uint32_t at_ = 0;              // the next output's time: history_ frame at_ ...
    uint64_t fraction_ = 0;        // ... plus fraction_ / outRate_ of a frame
};

}  // namespace vl

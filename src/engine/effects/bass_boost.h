#pragma once
// Low-shelf biquad at 140 Hz with loudness compensation; level 0..20 (0 = off).
#include <cstdint>

#include "engine/effects/effect.h"
#include "platform/critical_section.h"

namespace vl {

class BassBoost final : public Effect {
public:
    void SetLevel(int level);
    int GetLevel() const { return level_; }
    // The level travels as the rate (LevelParams).
    void SetParams(const EffectParams& params) override { SetLevel(params.rate); }
    void GetParams(EffectParams& params) const override;
    bool Prepare(int channels, int sampleRate) override;
    void ClearHistory();
    void Reset() override { ClearHistory(); }
    void Release() override;
    // Filters interleaved 8- or 16-bit PCM in place.
    void Process(int bits, uint8_t* data, uint32_t length) override;
    void ProcessFloat(float* samples, uint32_t count) override;
    int OutputGain() const { return gain_; }  // percent

private:
    void ComputeCoefficients();
    template <int kChannels, bool k16Bit>
    void Run(uint8_t* data, uint32_t frames);
    template <int kChannels>
    void Run16(uint8_t* data, uint32_t samples);
    template <int kChannels>
    void RunFloat(float* samples, uint32_t frames);
    void RunFloatPairs(float* samples, uint32_t frames);
    bool Active() const;

    int64_t a1_ = 0, a2_ = 0, b0_ = 0, b1_ = 0, b2_ = 0;  // Q30
    int32_t x1_[2] = {}, x2_[2] = {}, y1_[2] = {}, y2_[2] = {};
    // The same filter in double for float samples: a low shelf this far down needs more than a
    // float's precision in its recursion to keep 24 bits.
    double fb0_ = 0, fb1_ = 0, fb2_ = 0, fa1_ = 0, fa2_ = 0;
    // The same recursion two frames ahead (RunFloatPairs): inputs 0..4 frames back, outputs two
    // and four back.
    double ahead_[5] = {}, aheadA2_ = 0, aheadA4_ = 0;
    // Inputs and outputs of each channel, [c][k] the one k + 1 frames back.
    double fx_[2][4] = {}, fy_[2][4] = {};
    int channels_ = 0;
    int sampleRate_ = 0;
    int level_ = 0;
    int gain_ = 100;
    CriticalSection lock_;
};

}  // namespace vl

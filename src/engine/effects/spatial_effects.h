#pragma once
// The two stereo wideners: surround and 3D chorus.
#include <cstdint>

#include "engine/effects/effect.h"
#include "engine/types.h"
#include "platform/critical_section.h"

namespace vl {

// Loudness compensation shared by both: percent for a rate.
int SpatialGain(int rate);

class Surround final : public Effect {
public:
    void SetParams(const EffectParams& params) override;
    void GetParams(EffectParams& params) const override;
    bool Prepare(int, int) override { return true; }
    void Process(int bits, uint8_t* data, uint32_t length) override;  // interleaved stereo
    void ProcessFloat(float* samples, uint32_t count) override;
    void Reset() override {}
    void Release() override {}
    int OutputGain() const {
        Locked hold(lock_);
        return gain_;
    }

private:
    mutable CriticalSection lock_;  // the window sets what the decode thread reads
    int enable_ = 0;
    int rate_ = 20;
    int gain_ = 92;
};

class Chorus3D final : public Effect {
public:
    Chorus3D();
    ~Chorus3D();
    Chorus3D(const Chorus3D&) = delete;
    Chorus3D& operator=(const Chorus3D&) = delete;

    void SetParams(const EffectParams& params) override;
    void GetParams(EffectParams& params) const override;  // the caller's delay is left as it was
    void Prepare(int sampleRate);
    bool Prepare(int, int sampleRate) override {
        Prepare(sampleRate);
        return true;
    }
    void Reset() override;
    void Release() override;
    void Process(int bits, uint8_t* data, uint32_t length) override;  // interleaved stereo
    void ProcessFloat(float* samples, uint32_t count) override;
    int OutputGain() const { return gain_; }

private:
    // The lines hold 16-bit values as integers, or float ones as their bits; a run at the
    // other kind starts them again from silence.
    void UseLines(bool floats);
    void ClearLines();

    CriticalSection lock_;
    int enable_ = 0;
    int rate_ = 50;
    int gain_ = 81;
    int size_ = 0;
    int write_[2] = {};
    int sweep_[2] = {};
    int baseDelay_ = 0;
    int step_ = 1;
    int32_t* line_[2] = {nullptr, nullptr};
    bool floatLines_ = false;
};

}  // namespace vl

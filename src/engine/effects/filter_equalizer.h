#pragma once
// The ten-band equalizer over decoded PCM, for inputs without their own equalizer: a flat gain
// (the preamp) and the filters of equalizer_design.h, up to kMaxChannels channels.
//
// A slider's change glides: the gains move in small steps over kGlideMs, each step with its own
// filters, so nothing clicks. Filters at 0 dB are skipped (their state is zero then); with every
// gain at 0 dB the samples are left untouched.
//
// Threads: SetParams from the user interface at any moment; Prepare, Process, Reset on the decode
// thread. Nothing is allocated.
#include <cstdint>
#include <mutex>

#include "engine/effects/equalizer_design.h"
#include "engine/types.h"

namespace vl {

class FilterEqualizer {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr int kGlideMs = 20;
    static constexpr int kStepFrames = 32;

    FilterEqualizer();

    void SetParams(const EqualizerParams& params);
    // A run's start: the gains take their values at once. False (samples pass) for more channels
    // than kMaxChannels.
    bool Prepare(int channels, int sampleRate);
    // Interleaved 8-, 16-, 24- or 32-bit PCM in place; a buffer may end inside a frame.
    void Process(int bits, uint8_t* data, uint32_t length);
    // After a seek: the filters forget the old position.
    void Reset();
    // True when the gains asked for leave every sample as it is (any thread).
    bool Flat() const;
    // Fused multiply-add (the default where the processor has it) or separate roundings; the
    // samples differ only in their rounding. Before Prepare.
    void UseFusedArithmetic(bool fused);
    // Fused in sixteen-float vectors (the default where the processor has them) or in eight-float
    // ones; the samples are the same. Before Prepare.
    void UseWideVectors(bool wide);

private:
    void TakeParams(bool glide);
    void SetFilters();
    void Advance(int k);
    void Step();
    bool Idle() const;
    void Run(float* samples, uint32_t count);
    template <bool kFused>
    void Run(float* samples, uint32_t count);
    template <bool kFused>
    void RunSamples(float* samples, uint32_t count);
    void ApplyFlat(float* samples, uint32_t count);
    template <int kLanes>
    void FillLanes(float (&lane)[7][kLanes], bool folded) const;
    template <int kLanes>
    void KeepLanes(const float (&lane)[7][kLanes]);
    template <int kVectors>
    void RunPipeline(float* samples, uint32_t frames);
    template <int kVectors>
    void RunPipelineFused(float* samples, uint32_t frames);
    template <int kFilters>
    void RunPipelineWide(float* samples, uint32_t frames);

public:
    // A running filter and the fused form's folded coefficients, c1 = b1 - a1 b0, c2 = b2 - a2 b0.
    struct Filter {
        Biquad f;
        float c1 = 0, c2 = 0;
    };
    // One per channel count and filter count (picked by Run), public for the table of them.
    template <int kChannels, int kFilters, bool kFused>
    void RunFrames(float* samples, uint32_t frames);

private:

    mutable std::mutex lock_;
    EqualizerGains asked_;  // under lock_
    unsigned askedGeneration_ = 0;

    // Decode thread only.
    bool fused_;
    bool wide_;
    unsigned takenGeneration_ = 0;
    int channels_ = 0;
    int glideSteps_ = 1;
    EqualizerGains now_, target_, stride_;
    int stepsLeft_ = 0;
    int samplesToStep_ = 0;
    int channel_ = 0;  // of the next sample
    float flat_ = 1, flatDelta_ = 0;  // the flat gain, linear, and its change per sample
    Filter filters_[kEqualizerBands];
    int active_[kEqualizerBands] = {};
    int activeCount_ = 0;
    float s1_[kEqualizerBands][kMaxChannels] = {}, s2_[kEqualizerBands][kMaxChannels] = {};
};

}  // namespace vl

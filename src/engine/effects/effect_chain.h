#pragma once
// The effects between the inputs and the output: the equalizer's preamp stage (inputs other than
// MPEG, whose decoder equalizes), then every effect of the table (engine/effects/effect.h) in the
// order of its stage: 3D chorus and surround (stereo only), bass boost, echo, reverb.
//
// Threads: parameters are set from the user interface; Prepare, Process, ClearForSeek and
// Release run on the decode thread. Each effect guards its own state.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/effects/effect.h"
#include "engine/types.h"

namespace vl {

class EffectChain {
public:
    EffectChain();

    // enable and preamp of the equalizer; the ten bands belong to the decoder.
    void SetEqualizer(const EqualizerParams& params);
    bool EqualizerEnabled() const { return eqEnabled_ != 0; }
    int Preamp() const { return preamp_; }
    int PreampGain() const { return preampGain_; }
    // The preamp of an enabled equalizer over decoded PCM (inputs without their own equalizer).
    void ApplyPreamp(uint8_t* data, uint32_t length, int bits) const;

    // kind: EffectKind; other kinds are ignored (GetParams leaves params as they were).
    void SetParams(int kind, const EffectParams& params);
    void GetParams(int kind, EffectParams& params) const;
    void SetBassBoost(int level) { SetParams(kEffectBassBoost, LevelParams(level)); }
    int GetBassBoost() const;

    // A run's start: lines and filters for this format.
    void Prepare(int channels, int sampleRate);
    // Every effect over one buffer of interleaved PCM, in place.
    void Process(int bits, int channels, uint8_t* data, uint32_t length);
    // After a seek: the delay lines and filter histories forget the old position.
    void ClearForSeek();
    // A run's end: the lines are freed.
    void Release();

private:
    struct Stage {
        const EffectDescriptor* row;
        std::unique_ptr<Effect> effect;
    };
    Effect* Find(int kind) const;

    std::atomic<int> eqEnabled_{0};
    std::atomic<int> preamp_{31};
    std::atomic<int> preampGain_{256};
    std::vector<Stage> stages_;  // in the order they run
};

}  // namespace vl

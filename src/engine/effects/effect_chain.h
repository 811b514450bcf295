#pragma once
// The effects between the inputs and the output: the ten-band filter equalizer with its preamp
// (inputs other than MPEG, whose decoder equalizes, and plug-ins with an equalizer of their own),
// then every effect of the table (engine/effects/effect.h) in the
// order of its stage: 3D chorus and surround (stereo only), bass boost, echo, reverb.
//
// Threads: parameters are set from the user interface; Prepare, Process, ClearForSeek and
// Release run on the decode thread. Each effect guards its own state.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/effects/effect.h"
#include "engine/effects/filter_equalizer.h"
#include "engine/types.h"

namespace vl {

class EffectChain {
public:
    EffectChain();

    void SetEqualizer(const EqualizerParams& params) { equalizer_.SetParams(params); }
    // The equalizer over decoded PCM of inputs without their own; a buffer may end inside a frame.
    void Equalize(uint8_t* data, uint32_t length, int bits) { equalizer_.Process(bits, data, length); }

    // kind: EffectKind; other kinds are ignored (GetParams leaves params as they were).
    void SetParams(int kind, const EffectParams& params);
    void GetParams(int kind, EffectParams& params) const;
    void SetBassBoost(int level) { SetParams(kEffectBassBoost, LevelParams(level)); }
    int GetBassBoost() const;

    // A run's start: lines and filters for this format.
    void Prepare(int channels, int sampleRate);
    // Every effect over one buffer of interleaved PCM, in place; 16-bit and wider samples go
    // through every effect in float, rounded once at the end (wide ones keep their depth).
    void Process(int bits, int channels, uint8_t* data, uint32_t length);
    // True when neither an effect nor the equalizer or its preamp changes a sample.
    bool Untouched(int channels) const;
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
    bool AnyOn(int channels) const;
    void RunStages(int bits, int channels, uint8_t* data, uint32_t length);

    FilterEqualizer equalizer_;
    std::vector<Stage> stages_;  // in the order they run
};

}  // namespace vl

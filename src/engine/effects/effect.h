#pragma once
// The one interface every effect of the chain implements, and the table of effects.
//
// Threads: SetParams and GetParams come from the user interface at any moment; Prepare, Process,
// Reset and Release run on the decode thread. Each effect guards its own state.
//
// To add an effect: one file with its class and its row, and the row in kEffects (effect_table.cpp).
#include <cstdint>
#include <memory>
#include <span>

#include "engine/types.h"

namespace vl {

class Effect {
public:
    virtual ~Effect() = default;
    // Parameters in and out. An effect keeps what it uses and reports it back; a field it has
    // no use for is left as the caller had it on the way out.
    virtual void SetParams(const EffectParams& params) = 0;
    virtual void GetParams(EffectParams& params) const = 0;
    // A run's start: lines and filters for this format. False when the effect could not get
    // ready for it; it then passes samples through.
    virtual bool Prepare(int channels, int sampleRate) = 0;
    // One buffer of interleaved PCM (8 or 16 bits), in place, with 16-bit arithmetic.
    virtual void Process(int bits, uint8_t* data, uint32_t length) = 0;
    // Interleaved samples in float on the 16-bit scale (full scale near +-32768; a wider
    // source's bits below 16 are the fraction), in place: the sound of Process at 16 bits,
    // without rounding to whole steps on the way. The chain runs 16-bit and wider sources so.
    virtual void ProcessFloat(float* samples, uint32_t count) = 0;
    // After a seek: delay lines and filter histories forget the old position.
    virtual void Reset() = 0;
    // A run's end: the lines are freed.
    virtual void Release() = 0;
};

// Where the effects sheet shows an effect, and what its slider means.
enum class EffectPage { kSurround, kReverb, kBassBoost };
enum class EffectSlider {
    kRate,          // the slider is the rate
    kDelayPosition  // positions 0..6: delay 50 + 25 * position ms, rate 20 + 2 * position
};

// A row's create: a new effect of type T, made with the given constants.
template <typename T, auto... kArgs>
std::unique_ptr<Effect> MakeEffect() {
    return std::make_unique<T>(kArgs...);
}

// One effect's row: everything the chain, the settings, the presets, the effects sheet and the
// terminal player know of it.
struct EffectDescriptor {
    int kind = -1;            // EffectKind: the engine's SetEffect/GetEffect index
    const char* name = "";    // short name
    std::unique_ptr<Effect> (*create)() = nullptr;
    // The chain runs the effects in the order of stage (lowest first).
    int stage = 0;
    bool stereoOnly = false;  // run (and prepared) only for two channels
    // Registry values (settings): the switch, the rate and the delay; null where there is none.
    // Effects with a switch are stored before the equalizer, the others after it.
    const wchar_t* enableValue = nullptr;
    const wchar_t* rateValue = nullptr;
    const wchar_t* delayValue = nullptr;
    EffectParams defaults;   // what a missing registry value reads as
    // Preset file: the section; its keys are Enable (with a switch), Delay (with a delay), Rate.
    const char* presetSection = "";
    // The effects sheet and the presets dialog: the box (or, without a switch, the label) text,
    // the page, the slider's range of positions and its ticks. The controls are named after the
    // effect's name: "surroundEnabled", "surroundSlider".
    const char* label = "";
    EffectPage page = EffectPage::kSurround;
    EffectSlider slider = EffectSlider::kRate;
    int sliderMax = 0;
    int tickFrom = 0, tickTo = 0, tickStep = 1;
    // versolune-play: the option and its value, "E,RATE" or "E,DELAY,RATE" (or "LEVEL" without
    // a switch).
    const char* option = "";
};

// The rows, each defined in its effect's file.
extern const EffectDescriptor kSurroundEffect;
extern const EffectDescriptor kChorus3DEffect;
extern const EffectDescriptor kReverbEffect;
extern const EffectDescriptor kEchoEffect;
extern const EffectDescriptor kBassBoostEffect;

// Every effect, in the order of the settings, the presets and the sheet's boxes.
extern const std::span<const EffectDescriptor* const> kEffects;
// The row of a kind; null for another number.
const EffectDescriptor* FindEffect(int kind);

// A level-only effect's parameters: the level is the rate, on when not zero.
inline EffectParams LevelParams(int level) { return EffectParams{level != 0 ? 1 : 0, 0, level}; }

}  // namespace vl

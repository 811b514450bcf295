/*
 * Connects preset files to the engine by reading the equalizer and every effect into PresetValues
 * and setting them back.
 */
#include "settings/presets.h"

#include "engine/effects/effect.h"
#include "engine/player_engine.h"

namespace vl {

PresetValues GetEngineValues(PlayerEngine& engine) {
    PresetValues v;
    engine.GetEqualizer(v.equalizer);
    for (const EffectDescriptor* e : kEffects) engine.GetEffect(e->kind, v.effect[e->kind]);
    return v;
}

void SetEngineValues(PlayerEngine& engine, const PresetValues& v) {
    engine.SetEqualizer(v.equalizer);
    for (const EffectDescriptor* e : kEffects) engine.SetEffect(e->kind, v.effect[e->kind]);
}

bool WritePreset(EffectsSheetContext& context, const std::wstring& path, const PresetFlags& flags) {
    if (!context.engine) return false;
    return WritePresetFile(path, GetEngineValues(*context.engine), flags);
}

bool ReadPreset(EffectsSheetContext& context, const std::wstring& path) {
    if (!context.engine) return false;
    // Starting from the engine's own values means keys missing from the file keep the engine's
    // current settings when everything is set back.
    PresetValues values = GetEngineValues(*context.engine);
    if (!ReadPresetFile(path, values)) return false;
    SetEngineValues(*context.engine, values);
    return true;
}

}  // namespace vl

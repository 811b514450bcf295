#include "engine/effects/effect_chain.h"

#include <algorithm>

namespace vl {

EffectChain::EffectChain() {
    for (const EffectDescriptor* row : kEffects) stages_.push_back(Stage{row, row->create()});
    std::stable_sort(stages_.begin(), stages_.end(),
                     [](const Stage& a, const Stage& b) { return a.row->stage < b.row->stage; });
}

Effect* EffectChain::Find(int kind) const {
    for (const Stage& s : stages_)
        if (s.row->kind == kind) return s.effect.get();
    return nullptr;
}

void EffectChain::SetParams(int kind, const EffectParams& params) {
    if (Effect* effect = Find(kind)) effect->SetParams(params);
}

void EffectChain::GetParams(int kind, EffectParams& params) const {
    if (const Effect* effect = Find(kind)) effect->GetParams(params);
}

int EffectChain::GetBassBoost() const {
    EffectParams params;
    GetParams(kEffectBassBoost, params);
    return params.rate;
}

void EffectChain::Prepare(int channels, int sampleRate) {
    equalizer_.Prepare(channels, sampleRate);
    for (Stage& s : stages_)
        if (!s.row->stereoOnly || channels == 2) s.effect->Prepare(channels, sampleRate);
}

void EffectChain::Process(int bits, int channels, uint8_t* data, uint32_t length) {
    for (Stage& s : stages_)
        if (!s.row->stereoOnly || channels == 2) s.effect->Process(bits, data, length);
}

void EffectChain::ClearForSeek() {
    equalizer_.Reset();
    for (Stage& s : stages_) s.effect->Reset();
}

void EffectChain::Release() {
    for (Stage& s : stages_) s.effect->Release();
}

}  // namespace vl

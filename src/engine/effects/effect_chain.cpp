#include "engine/effects/effect_chain.h"

#include <algorithm>

#include "engine/effects/pcm_sample.h"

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

bool EffectChain::AnyOn(int channels) const {
    for (const Stage& s : stages_) {
        if (s.row->stereoOnly && channels != 2) continue;
        EffectParams params;
        s.effect->GetParams(params);
        if (params.enable != 0) return true;
    }
    return false;
}

void EffectChain::RunStages(int bits, int channels, uint8_t* data, uint32_t length) {
    for (Stage& s : stages_)
        if (!s.row->stereoOnly || channels == 2) s.effect->Process(bits, data, length);
}

void EffectChain::Process(int bits, int channels, uint8_t* data, uint32_t length) {
    if (bits != 24 && bits != 32) {
        RunStages(bits, channels, data, length);
        return;
    }
    if (!data || channels < 1 || !AnyOn(channels)) return;
    // The effects' loops are 16-bit: they get the top 16 bits of each wide sample and the bits
    // below pass as they were, so a sample no effect changes comes back exactly.
    const uint32_t bytes = static_cast<uint32_t>(bits / 8);
    const int shift = bits - 16;
    const uint32_t lowMask = (1u << shift) - 1;
    const uint32_t chunk = kPcmChunk - kPcmChunk % static_cast<uint32_t>(channels);
    alignas(32) int16_t top[kPcmChunk];
    uint32_t low[kPcmChunk];
    uint32_t samples = length / bytes;
    samples -= samples % static_cast<uint32_t>(channels);
    for (uint32_t done = 0; done < samples;) {
        const uint32_t n = std::min(samples - done, chunk);
        uint8_t* p = data + static_cast<size_t>(done) * bytes;
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t v = ReadPcmSample(p + i * bytes, bits);
            top[i] = static_cast<int16_t>(v >> shift);
            low[i] = static_cast<uint32_t>(v) & lowMask;
        }
        RunStages(16, channels, reinterpret_cast<uint8_t*>(top), n * 2);
        for (uint32_t i = 0; i < n; ++i)
            WritePcmSample(p + i * bytes, bits, static_cast<int32_t>((static_cast<uint32_t>(top[i]) << shift) | low[i]));
        done += n;
    }
}

bool EffectChain::Untouched(int channels) const { return !AnyOn(channels) && equalizer_.Flat(); }

void EffectChain::ClearForSeek() {
    equalizer_.Reset();
    for (Stage& s : stages_) s.effect->Reset();
}

void EffectChain::Release() {
    for (Stage& s : stages_) s.effect->Release();
}

}  // namespace vl

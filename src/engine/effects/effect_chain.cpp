/*
 * Builds one effect per descriptor in the table and runs them in stage order over interleaved PCM,
 * beside a separate equalizer reached through Equalize. Prepare sets each stage up for the format,
 * and Process then runs the stages. Stereo-only rows are skipped in Prepare, Process and AnyOn
 * unless there are two channels, but ClearForSeek and Release reach every stage.
 */
#include "engine/effects/effect_chain.h"

#include <algorithm>

#include "engine/effects/pcm_sample.h"

namespace vl {

EffectChain::EffectChain() {
    // The stable sort orders stages by stage number, so rows sharing a stage keep their order from
    // the table.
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
    // An unknown kind leaves params as constructed, so this returns their default rate.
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
    // 8-bit samples skip the null and all-off checks and go through each effect's own Process.
    if (bits == 8) {
        RunStages(bits, channels, data, length);
        return;
    }
    if (bits != 16 && bits != 24 && bits != 32) return;
    // AnyOn asks each effect for its params, so when every effect is off, no sample is converted.
    if (!data || channels < 1 || !AnyOn(channels)) return;
    // Every effect works on the same float samples on the 16-bit scale, in chunks of whole
    // frames: converted once for the whole chain, rounded once at its end, and wide samples keep
    // their depth.
    FlushDenormals flush;
    constexpr uint32_t kChunk = 4 * kPcmChunk;
    // Rounding the chunk down to a multiple of channels keeps frames whole inside a chunk.
    const uint32_t chunk = kChunk - kChunk % static_cast<uint32_t>(channels);
    uint32_t samples = length / static_cast<uint32_t>(bits / 8);
    // A trailing partial frame is not processed: 10 bytes of 16-bit stereo give 5 samples, cut to
    // 4.
    samples -= samples % static_cast<uint32_t>(channels);
    ForEachChunkFloat<kChunk>(bits, data, samples, chunk, [this, channels](float* s, uint32_t n) {
        for (Stage& stage : stages_)
            if (!stage.row->stereoOnly || channels == 2) stage.effect->ProcessFloat(s, n);
    });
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

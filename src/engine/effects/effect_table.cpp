/*
 * Lists the descriptors the effect chain is built from and finds one by kind; the chain sorts them
 * by stage afterwards.
 */
#include "engine/effects/effect.h"

#include <iterator>

namespace vl {

namespace {
const EffectDescriptor* const kRows[] = {&kSurroundEffect, &kChorus3DEffect, &kReverbEffect, &kEchoEffect,
                                         &kBassBoostEffect};
}  // namespace

const std::span<const EffectDescriptor* const> kEffects{kRows};

const EffectDescriptor* FindEffect(int kind) {
    for (const EffectDescriptor* e : kEffects)
        if (e->kind == kind) return e;
    // Null for an unknown kind; with duplicate kinds, the first row wins.
    return nullptr;
}

}  // namespace vl

#include "engine/effects/filter_equalizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

#include "engine/effects/pcm_sample.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The stereo pipeline also comes in eight-float vectors with fused multiply-add (VL_VECTOR_FMA).
#if defined(VL_VECTOR_FMA)
#include <immintrin.h>
#endif

namespace vl {

namespace {

// Samples converted to float at a time.
constexpr uint32_t kChunk = 4 * kPcmChunk;

// Steps after a glide during which a filter that came back to 0 dB still runs, so that what it
// still holds dies away instead of stopping at once: about 90 ms at 44.1 kHz.
constexpr int kSettleSteps = 128;

float Linear(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// The fused form's two folded coefficients: c1 = b1 - a1 b0 and c2 = b2 - a2 b0, worked out in
// double and rounded once, the same on every processor.
float Folded(float b, float a, float b0) { return static_cast<float>(double(b) - double(a) * double(b0)); }

// One section over one sample v with state s1, s2 (transposed direct form II).
//
// Fused: with y = b0 v + s1 put into the state updates, s1' = c1 v + s2 - a1 s1 and
// s2' = c2 v - a2 s1, the state's feedback waits on one multiply-add a frame instead of two, and
// the section's output on none of it; each multiply and add is rounded once, as the vector loops
// with fused multiply-add do, so the samples are the same whichever of them runs. A filter at
// 0 dB (b = a) has c1 = c2 = 0 and passes its input exactly with its state at zero.
//
// Separate roundings: the products that wait on the section's own output come last, so that the
// next sample waits on as few operations as possible.
template <bool kFused>
inline float Section(const FilterEqualizer::Filter& filter, float v, float& s1, float& s2) {
    const Biquad& f = filter.f;
    if constexpr (kFused) {
        const float y = std::fma(f.b0, v, s1);
        const float n1 = std::fma(-f.a1, s1, std::fma(filter.c1, v, s2));
        s2 = std::fma(-f.a2, s1, filter.c2 * v);
        s1 = n1;
        return y;
    } else {
        const float y = f.b0 * v + s1;
        s1 = (f.b1 * v + s2) - f.a1 * y;
        s2 = f.b2 * v - f.a2 * y;
        return y;
    }
}

}  // namespace

FilterEqualizer::FilterEqualizer() : fused_(ProcessorFuses()), wide_(ProcessorHasWideVectors()) {}

void FilterEqualizer::UseFusedArithmetic(bool fused) { fused_ = fused && ProcessorFuses(); }

void FilterEqualizer::UseWideVectors(bool wide) { wide_ = wide && ProcessorHasWideVectors(); }

void FilterEqualizer::SetParams(const EqualizerParams& params) {
    EqualizerGains gains;  // off: every gain 0 dB
    if (params.enable) gains = FilterEqualizerGains(params);
    std::lock_guard<std::mutex> hold(lock_);
    asked_ = gains;
    ++askedGeneration_;
}

bool FilterEqualizer::Prepare(int channels, int sampleRate) {
    channels_ = channels >= 1 && channels <= kMaxChannels && sampleRate > 0 ? channels : 0;
    if (channels_ == 0) return false;
    // The glide's steps: kGlideMs at this rate.
    glideSteps_ = std::max(1, static_cast<int>(static_cast<int64_t>(sampleRate) * kGlideMs / 1000 / kStepFrames));
    TakeParams(false);
    Reset();
    return true;
}

void FilterEqualizer::Reset() {
    for (auto& band : s1_) std::fill(std::begin(band), std::end(band), 0.0f);
    for (auto& band : s2_) std::fill(std::begin(band), std::end(band), 0.0f);
    channel_ = 0;
}

void FilterEqualizer::TakeParams(bool glide) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        target_ = asked_;
        takenGeneration_ = askedGeneration_;
    }
    if (!glide) {
        now_ = target_;
        stepsLeft_ = 0;
        flat_ = Linear(now_.flatDb);
        flatDelta_ = 0;
        SetFilters();
        return;
    }
    stride_.flatDb = (target_.flatDb - now_.flatDb) / glideSteps_;
    for (int b = 0; b < kEqualizerBands; ++b) stride_.bandDb[b] = (target_.bandDb[b] - now_.bandDb[b]) / glideSteps_;
    stepsLeft_ = glideSteps_ + kSettleSteps;
    Advance(1);
}

// The glide's step number k (1..glideSteps_): the filters jump to it, the flat gain slides to it
// over the step's samples.
void FilterEqualizer::Advance(int k) {
    if (k >= glideSteps_) {
        now_ = target_;
    } else {
        now_.flatDb += stride_.flatDb;
        for (int b = 0; b < kEqualizerBands; ++b) now_.bandDb[b] += stride_.bandDb[b];
    }
    samplesToStep_ = kStepFrames * channels_;
    flatDelta_ = (Linear(now_.flatDb) - flat_) / static_cast<float>(samplesToStep_);
    SetFilters();
}

// The filters of now_; while a glide runs, every filter that ran before keeps running.
void FilterEqualizer::SetFilters() {
    bool keep[kEqualizerBands] = {};
    if (stepsLeft_ > 0)
        for (int i = 0; i < activeCount_; ++i) keep[active_[i]] = true;
    activeCount_ = 0;
    for (int b = 0; b < kEqualizerBands; ++b) {
        const bool runs = keep[b] || now_.bandDb[b] != 0 || (stepsLeft_ > 0 && target_.bandDb[b] != 0);
        if (runs) {
            const Biquad f = EqualizerBandFilter(b, now_.bandDb[b]);
            filters_[b] = Filter{f, Folded(f.b1, f.a1, f.b0), Folded(f.b2, f.a2, f.b0)};
            active_[activeCount_++] = b;
        } else {
            // A filter at 0 dB passes its input and holds nothing: it comes back from zero.
            std::fill(std::begin(s1_[b]), std::end(s1_[b]), 0.0f);
            std::fill(std::begin(s2_[b]), std::end(s2_[b]), 0.0f);
        }
    }
}

void FilterEqualizer::Step() {
    --stepsLeft_;
    const int done = glideSteps_ + kSettleSteps - stepsLeft_;
    if (done < glideSteps_) {
        Advance(done + 1);
        return;
    }
    samplesToStep_ = kStepFrames * channels_;
    if (done == glideSteps_) {
        flat_ = Linear(now_.flatDb);  // exactly, so that 0 dB leaves samples untouched
        flatDelta_ = 0;
    }
    if (stepsLeft_ == 0) SetFilters();  // filters back at 0 dB stop
}

bool FilterEqualizer::Flat() const {
    std::lock_guard<std::mutex> hold(lock_);
    if (asked_.flatDb != 0) return false;
    for (const double db : asked_.bandDb)
        if (db != 0) return false;
    return true;
}

bool FilterEqualizer::Idle() const { return activeCount_ == 0 && flat_ == 1.0f && stepsLeft_ == 0; }

#if defined(__SSE2__)
// The sections' coefficients and states, section j's two channels in lanes 2j and 2j + 1; lanes
// past the last active section hold a filter that passes its input. Folded: the fused form's
// c1, c2 in place of b1, b2.
template <int kLanes>
void FilterEqualizer::FillLanes(float (&lane)[7][kLanes], bool folded) const {
    for (int j = 0; j < kLanes / 2; ++j) {
        const bool on = j < activeCount_;
        const Filter f = on ? filters_[active_[j]] : Filter{};
        for (int c = 0; c < 2; ++c) {
            const int l = 2 * j + c;
            lane[0][l] = f.f.b0;
            lane[1][l] = folded ? f.c1 : f.f.b1;
            lane[2][l] = folded ? f.c2 : f.f.b2;
            lane[3][l] = f.f.a1;
            lane[4][l] = f.f.a2;
            lane[5][l] = on ? s1_[active_[j]][c] : 0.0f;
            lane[6][l] = on ? s2_[active_[j]][c] : 0.0f;
        }
    }
}

template <int kLanes>
void FilterEqualizer::KeepLanes(const float (&lane)[7][kLanes]) {
    for (int j = 0; j < activeCount_ && j < kLanes / 2; ++j)
        for (int c = 0; c < 2; ++c) {
            s1_[active_[j]][c] = lane[5][2 * j + c];
            s2_[active_[j]][c] = lane[6][2 * j + c];
        }
}

// Stereo sections as a pipeline across the lanes of kVectors four-float vectors: lanes 2j and
// 2j + 1 are section j's two channels, and at each step every section takes the frame the
// section before it gave out one step earlier, so all sections of a step run side by side
// instead of waiting on each other. A lane does Section's operations in its order, so the
// samples come out as from the scalar loops. Sections past the last active one pass their input.
//
// Frame t enters at step t and leaves section kStages - 1 at step t + kStages - 1. In the first
// and last kStages - 1 steps some sections have no frame: their state stays. The steps between
// need no such test, and the states and outputs stay in registers there, the coefficients are
// read from memory as they are used.
template <int kVectors>
void FilterEqualizer::RunPipeline(float* __restrict x, uint32_t frames) {
    constexpr int kStages = 2 * kVectors;
    constexpr int kLanes = 4 * kVectors;
    alignas(16) float lane[7][kLanes];  // b0, b1, b2, a1, a2, s1, s2
    FillLanes(lane, false);
    __m128 s1[kVectors], s2[kVectors], y[kVectors];
    for (int k = 0; k < kVectors; ++k) {
        s1[k] = _mm_load_ps(lane[5] + 4 * k);
        s2[k] = _mm_load_ps(lane[6] + 4 * k);
        y[k] = _mm_setzero_ps();
    }
    ApplyFlat(x, 2 * frames);
    const auto step = [&](uint32_t t, auto edge) __attribute__((always_inline)) {
        const __m128 in = t < frames ? _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(x + 2 * t)))
                                     : _mm_setzero_ps();
        __m128 v[kVectors];
        v[0] = _mm_shuffle_ps(in, y[0], _MM_SHUFFLE(1, 0, 1, 0));
        for (int k = 1; k < kVectors; ++k) v[k] = _mm_shuffle_ps(y[k - 1], y[k], _MM_SHUFFLE(1, 0, 3, 2));
        for (int k = 0; k < kVectors; ++k) {
            const __m128 b0 = _mm_load_ps(lane[0] + 4 * k), b1 = _mm_load_ps(lane[1] + 4 * k);
            const __m128 b2 = _mm_load_ps(lane[2] + 4 * k), a1 = _mm_load_ps(lane[3] + 4 * k);
            const __m128 a2 = _mm_load_ps(lane[4] + 4 * k);
            y[k] = _mm_add_ps(_mm_mul_ps(b0, v[k]), s1[k]);
            __m128 n1 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(b1, v[k]), s2[k]), _mm_mul_ps(a1, y[k]));
            __m128 n2 = _mm_sub_ps(_mm_mul_ps(b2, v[k]), _mm_mul_ps(a2, y[k]));
            if constexpr (edge) {
                // Section j works on frame t - j, when there is one.
                const auto on = [&](int j) { return t >= static_cast<uint32_t>(j) && t - j < frames ? -1 : 0; };
                const int lo = on(2 * k), hi = on(2 * k + 1);
                const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(lo, lo, hi, hi));
                n1 = _mm_or_ps(_mm_and_ps(keep, n1), _mm_andnot_ps(keep, s1[k]));
                n2 = _mm_or_ps(_mm_and_ps(keep, n2), _mm_andnot_ps(keep, s2[k]));
            }
            s1[k] = n1;
            s2[k] = n2;
        }
        if (t + 1 >= static_cast<uint32_t>(kStages))
            _mm_storeh_pi(reinterpret_cast<__m64*>(x + 2 * (t + 1 - kStages)), y[kVectors - 1]);
    };
    const uint32_t head = std::min<uint32_t>(kStages - 1, frames), steps = frames + kStages - 1;
    uint32_t t = 0;
    for (; t < head; ++t) step(t, std::true_type{});
    for (; t < frames; ++t) step(t, std::false_type{});
    for (; t < steps; ++t) step(t, std::true_type{});
    for (int k = 0; k < kVectors; ++k) {
        _mm_store_ps(lane[5] + 4 * k, s1[k]);
        _mm_store_ps(lane[6] + 4 * k, s2[k]);
    }
    KeepLanes(lane);
}
#endif

#if defined(VL_VECTOR_FMA)
namespace {

// The fused pipelines' lag: section j takes frame t at step t + kFusedLag * j, so that a
// section's input was given out kFusedLag steps before it is used and the step that gives it
// never waits on the one before it. A frame leaves the last of n sections kFusedLag * (n - 1)
// steps after it entered.
constexpr int kFusedLag = 2;

// The step at which each lane's section takes frame 0 (section j in lanes 2j and 2j + 1).
template <int kLanes>
struct FirstSteps {
    alignas(64) int32_t step[kLanes];
    FirstSteps() {
        for (int l = 0; l < kLanes; ++l) step[l] = kFusedLag * (l / 2);
    }
};

}  // namespace

// The pipeline of RunPipeline in eight-float vectors with fused multiply-add, in Section<true>'s
// form: four sections a vector, so ten sections take three vectors a step instead of five. A lane
// does Section<true>'s operations, so the samples come out as from the scalar loops.
template <int kVectors>
VL_VECTOR_FMA void FilterEqualizer::RunPipelineFused(float* __restrict x, uint32_t frames) {
    constexpr int kStages = 4 * kVectors;
    constexpr int kLanes = 8 * kVectors;
    constexpr uint32_t kSpan = kFusedLag * (kStages - 1);
    alignas(32) float lane[7][kLanes];  // b0, c1, c2, a1, a2, s1, s2
    FillLanes(lane, true);
    const FirstSteps<kLanes> first;
    __m256 s1[kVectors], s2[kVectors];
    __m256 y[kFusedLag][kVectors];  // the outputs of the last kFusedLag steps, y[0] the latest
    for (int k = 0; k < kVectors; ++k) {
        s1[k] = _mm256_load_ps(lane[5] + 8 * k);
        s2[k] = _mm256_load_ps(lane[6] + 8 * k);
        for (auto& past : y) past[k] = _mm256_setzero_ps();
    }
    ApplyFlat(x, 2 * frames);
    const auto step = [&](uint32_t t, auto edge) __attribute__((always_inline, target("avx2,fma"))) {
        // The frame in the two top lanes of a half vector, as if a section before the first gave it.
        const __m128 in = t < frames ? _mm_castpd_ps(_mm_loadh_pd(_mm_setzero_pd(), reinterpret_cast<const double*>(x + 2 * t)))
                                     : _mm_setzero_ps();
        const __m256* before = y[kFusedLag - 1];
        __m256 v[kVectors], out[kVectors];
        // Every lane pair moves up one section: [the two lanes before, lanes 0..5].
        v[0] = _mm256_shuffle_ps(_mm256_insertf128_ps(_mm256_castps128_ps256(in), _mm256_castps256_ps128(before[0]), 1),
                                 before[0], _MM_SHUFFLE(1, 0, 3, 2));
        for (int k = 1; k < kVectors; ++k)
            v[k] = _mm256_shuffle_ps(_mm256_permute2f128_ps(before[k - 1], before[k], 0x21), before[k], _MM_SHUFFLE(1, 0, 3, 2));
        for (int k = 0; k < kVectors; ++k) {
            out[k] = _mm256_fmadd_ps(_mm256_load_ps(lane[0] + 8 * k), v[k], s1[k]);
            __m256 n1 = _mm256_fnmadd_ps(_mm256_load_ps(lane[3] + 8 * k), s1[k],
                                         _mm256_fmadd_ps(_mm256_load_ps(lane[1] + 8 * k), v[k], s2[k]));
            __m256 n2 = _mm256_fnmadd_ps(_mm256_load_ps(lane[4] + 8 * k), s1[k],
                                         _mm256_mul_ps(_mm256_load_ps(lane[2] + 8 * k), v[k]));
            if constexpr (edge) {
                // A section with no frame at this step keeps its state.
                const __m256i frame = _mm256_sub_epi32(_mm256_set1_epi32(static_cast<int32_t>(t)),
                                                       _mm256_load_si256(reinterpret_cast<const __m256i*>(first.step + 8 * k)));
                const __m256i on = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), frame),
                                                       _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(frames)), frame));
                n1 = _mm256_blendv_ps(s1[k], n1, _mm256_castsi256_ps(on));
                n2 = _mm256_blendv_ps(s2[k], n2, _mm256_castsi256_ps(on));
            }
            s1[k] = n1;
            s2[k] = n2;
        }
        for (int p = kFusedLag - 1; p > 0; --p)
            for (int k = 0; k < kVectors; ++k) y[p][k] = y[p - 1][k];
        for (int k = 0; k < kVectors; ++k) y[0][k] = out[k];
        if (t >= kSpan)
            _mm_storeh_pi(reinterpret_cast<__m64*>(x + 2 * (t - kSpan)), _mm256_extractf128_ps(out[kVectors - 1], 1));
    };
    const uint32_t head = std::min(kSpan, frames), steps = frames + kSpan;
    uint32_t t = 0;
    for (; t < head; ++t) step(t, std::true_type{});
    for (; t < frames; ++t) step(t, std::false_type{});
    for (; t < steps; ++t) step(t, std::true_type{});
    for (int k = 0; k < kVectors; ++k) {
        _mm256_store_ps(lane[5] + 8 * k, s1[k]);
        _mm256_store_ps(lane[6] + 8 * k, s2[k]);
    }
    KeepLanes(lane);
}

namespace {

// [the top two lanes of before, lanes 0..13 of now]. (The masked forms: the plain ones start
// from an undefined vector, which the compiler warns of.)
VL_WIDE_VECTOR_FMA inline __m512 MoveUpOneSection(__m512 before, __m512 now) {
    return _mm512_castsi512_ps(
        _mm512_maskz_alignr_epi32(0xFFFF, _mm512_castps_si512(now), _mm512_castps_si512(before), 14));
}

}  // namespace

// The pipeline of RunPipelineFused in sixteen-float vectors: eight sections a vector, so that ten
// take two vectors a step, each moved up one section with one instruction, and the coefficients
// stay in registers. Frames leave the last active section, so no step waits on a section that
// only passes its input. A lane does Section<true>'s operations, as in RunPipelineFused.
template <int kFilters>
VL_WIDE_VECTOR_FMA void FilterEqualizer::RunPipelineWide(float* __restrict x, uint32_t frames) {
    constexpr int kVectors = (kFilters + 7) / 8;
    constexpr int kLanes = 16 * kVectors;
    constexpr uint32_t kSpan = kFusedLag * (kFilters - 1);
    alignas(64) float lane[7][kLanes];  // b0, c1, c2, a1, a2, s1, s2
    FillLanes(lane, true);
    const FirstSteps<kLanes> first;
    __m512 b0[kVectors], c1[kVectors], c2[kVectors], a1[kVectors], a2[kVectors];
    __m512 s1[kVectors], s2[kVectors];
    __m512 y[kFusedLag][kVectors];  // the outputs of the last kFusedLag steps, y[0] the latest
    for (int k = 0; k < kVectors; ++k) {
        b0[k] = _mm512_load_ps(lane[0] + 16 * k);
        c1[k] = _mm512_load_ps(lane[1] + 16 * k);
        c2[k] = _mm512_load_ps(lane[2] + 16 * k);
        a1[k] = _mm512_load_ps(lane[3] + 16 * k);
        a2[k] = _mm512_load_ps(lane[4] + 16 * k);
        s1[k] = _mm512_load_ps(lane[5] + 16 * k);
        s2[k] = _mm512_load_ps(lane[6] + 16 * k);
        for (auto& past : y) past[k] = _mm512_setzero_ps();
    }
    ApplyFlat(x, 2 * frames);
    // Where the last section's two lanes sit: a 128-bit quarter of its vector, and its half.
    constexpr int kLast = 2 * (kFilters - 1) % 16, kLastVector = (kFilters - 1) / 8;
    constexpr int kQuarter = kLast / 4, kHalf = kLast % 4 / 2;
    const auto step = [&](uint32_t t, auto edge) __attribute__((always_inline, target("avx512f"))) {
        // The frame in the top two lanes, as if a section before the first gave it.
        const __m512 in = t < frames ? _mm512_castpd_ps(_mm512_set1_pd(*reinterpret_cast<const double*>(x + 2 * t)))
                                     : _mm512_setzero_ps();
        const __m512* before = y[kFusedLag - 1];
        __m512 v[kVectors], out[kVectors];
        v[0] = MoveUpOneSection(in, before[0]);
        for (int k = 1; k < kVectors; ++k)
            v[k] = MoveUpOneSection(before[k - 1], before[k]);
        for (int k = 0; k < kVectors; ++k) {
            out[k] = _mm512_fmadd_ps(b0[k], v[k], s1[k]);
            const __m512 n1 = _mm512_fnmadd_ps(a1[k], s1[k], _mm512_fmadd_ps(c1[k], v[k], s2[k]));
            const __m512 n2 = _mm512_fnmadd_ps(a2[k], s1[k], _mm512_mul_ps(c2[k], v[k]));
            if constexpr (edge) {
                // A section with no frame at this step keeps its state.
                const __m512i frame = _mm512_sub_epi32(_mm512_set1_epi32(static_cast<int32_t>(t)),
                                                       _mm512_load_si512(first.step + 16 * k));
                const __mmask16 on = _mm512_cmplt_epu32_mask(frame, _mm512_set1_epi32(static_cast<int32_t>(frames)));
                s1[k] = _mm512_mask_blend_ps(on, s1[k], n1);
                s2[k] = _mm512_mask_blend_ps(on, s2[k], n2);
            } else {
                s1[k] = n1;
                s2[k] = n2;
            }
        }
        for (int p = kFusedLag - 1; p > 0; --p)
            for (int k = 0; k < kVectors; ++k) y[p][k] = y[p - 1][k];
        for (int k = 0; k < kVectors; ++k) y[0][k] = out[k];
        if (t >= kSpan) {
            const __m128 quarter = _mm512_maskz_extractf32x4_ps(0xFF, out[kLastVector], kQuarter);
            auto* to = reinterpret_cast<__m64*>(x + 2 * (t - kSpan));
            if constexpr (kHalf == 0) _mm_storel_pi(to, quarter);
            else _mm_storeh_pi(to, quarter);
        }
    };
    const uint32_t head = std::min(kSpan, frames), steps = frames + kSpan;
    uint32_t t = 0;
    for (; t < head; ++t) step(t, std::true_type{});
    for (; t < frames; ++t) step(t, std::false_type{});
    for (; t < steps; ++t) step(t, std::true_type{});
    for (int k = 0; k < kVectors; ++k) {
        _mm512_store_ps(lane[5] + 16 * k, s1[k]);
        _mm512_store_ps(lane[6] + 16 * k, s2[k]);
    }
    KeepLanes(lane);
}
#endif

// The flat gain over count samples, sliding by flatDelta_ a sample as the filters' loops do.
void FilterEqualizer::ApplyFlat(float* __restrict x, uint32_t count) {
    float flat = flat_;
    const float flatDelta = flatDelta_;
    if (flatDelta == 0) {
        for (uint32_t k = 0; k < count; ++k) x[k] *= flat;
        return;
    }
    for (uint32_t k = 0; k < count; ++k) {
        x[k] *= flat;
        flat += flatDelta;
    }
    flat_ = flat;
}

// kFilters sections over whole frames of kChannels, in registers: the sections of one frame
// wait on each other, those of the two channels and of the next frame do not.
template <int kChannels, int kFilters, bool kFused>
VL_SAMPLE_LOOP void FilterEqualizer::RunFrames(float* __restrict x, uint32_t frames) {
#if defined(VL_VECTOR_FMA)
    if constexpr (kChannels == 2 && kFilters > 0 && kFused) {
        if (wide_) RunPipelineWide<kFilters>(x, frames);
        else RunPipelineFused<(kFilters + 3) / 4>(x, frames);
        return;
    }
#endif
#if defined(__SSE2__)
    if constexpr (kChannels == 2 && kFilters > 0 && !kFused) {
        RunPipeline<(kFilters + 1) / 2>(x, frames);
        return;
    }
#endif
    constexpr int kRoom = kFilters > 0 ? kFilters : 1;  // no arrays of length 0
    Filter f[kRoom];
    float s1[kRoom][kChannels], s2[kRoom][kChannels];
    for (int i = 0; i < kFilters; ++i) {
        f[i] = filters_[active_[i]];
        for (int c = 0; c < kChannels; ++c) {
            s1[i][c] = s1_[active_[i]][c];
            s2[i][c] = s2_[active_[i]][c];
        }
    }
    float flat = flat_;
    const float flatDelta = flatDelta_;
    for (uint32_t n = 0; n < frames; ++n, x += kChannels) {
        float v[kChannels];
        for (int c = 0; c < kChannels; ++c) {
            v[c] = x[c] * flat;
            flat += flatDelta;
        }
        for (int i = 0; i < kFilters; ++i)
            for (int c = 0; c < kChannels; ++c) v[c] = Section<kFused>(f[i], v[c], s1[i][c], s2[i][c]);
        for (int c = 0; c < kChannels; ++c) x[c] = v[c];
    }
    for (int i = 0; i < kFilters; ++i)
        for (int c = 0; c < kChannels; ++c) {
            s1_[active_[i]][c] = s1[i][c];
            s2_[active_[i]][c] = s2[i][c];
        }
    flat_ = flat;
}

// The same one sample at a time, for any channel count and for a frame's rest.
template <bool kFused>
void FilterEqualizer::RunSamples(float* __restrict x, uint32_t count) {
    float flat = flat_;
    const float flatDelta = flatDelta_;
    int c = channel_;
    for (uint32_t j = 0; j < count; ++j) {
        float v = x[j] * flat;
        flat += flatDelta;
        for (int i = 0; i < activeCount_; ++i) {
            const int b = active_[i];
            v = Section<kFused>(filters_[b], v, s1_[b][c], s2_[b][c]);
        }
        x[j] = v;
        if (++c == channels_) c = 0;
    }
    channel_ = c;
    flat_ = flat;
}

namespace {

template <int kChannels, bool kFused, size_t... kFilters>
constexpr auto FrameRunners(std::index_sequence<kFilters...>) {
    return std::array<void (FilterEqualizer::*)(float*, uint32_t), sizeof...(kFilters)>{
        &FilterEqualizer::RunFrames<kChannels, static_cast<int>(kFilters), kFused>...};
}

}  // namespace

template <bool kFused>
void FilterEqualizer::Run(float* x, uint32_t count) {
    static constexpr auto kMono = FrameRunners<1, kFused>(std::make_index_sequence<kEqualizerBands + 1>());
    static constexpr auto kStereo = FrameRunners<2, kFused>(std::make_index_sequence<kEqualizerBands + 1>());
    while (count > 0) {
        uint32_t span = count;
        if (stepsLeft_ > 0) span = std::min<uint32_t>(span, static_cast<uint32_t>(samplesToStep_));
        uint32_t done = 0;
        if (channels_ <= 2) {
            if (channel_ != 0) {  // the rest of a frame a buffer ended inside
                done = std::min<uint32_t>(span, static_cast<uint32_t>(channels_ - channel_));
                RunSamples<kFused>(x, done);
            }
            const uint32_t frames = (span - done) / static_cast<uint32_t>(channels_);
            (this->*(channels_ == 1 ? kMono : kStereo)[activeCount_])(x + done, frames);
            done += frames * static_cast<uint32_t>(channels_);
        }
        RunSamples<kFused>(x + done, span - done);
        x += span;
        count -= span;
        if (stepsLeft_ > 0 && (samplesToStep_ -= static_cast<int>(span)) == 0) Step();
    }
}

void FilterEqualizer::Run(float* x, uint32_t count) {
    if (fused_) Run<true>(x, count);
    else Run<false>(x, count);
}

void FilterEqualizer::Process(int bits, uint8_t* data, uint32_t length) {
    if (channels_ == 0 || !data || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return;
    bool changed;
    {
        std::lock_guard<std::mutex> hold(lock_);
        changed = askedGeneration_ != takenGeneration_;
    }
    if (changed) TakeParams(true);
    if (Idle()) return;
    FlushDenormals flush;
    if (bits != 8) {
        // In float on the 16-bit scale, which keeps every bit of a 24-bit sample. Long chunks: the
        // stereo pipelines fill and empty once a chunk.
        ForEachChunkFloat<kChunk>(bits, data, length / static_cast<uint32_t>(bits / 8), kChunk,
                                  [this](float* s, uint32_t n) { Run(s, n); });
        return;
    }
    alignas(32) float buffer[kPcmChunk];
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = std::min(length - done, kPcmChunk);
        for (uint32_t i = 0; i < n; ++i) buffer[i] = static_cast<float>(Pcm8To16(data[done + i]));
        Run(buffer, n);
        for (uint32_t i = 0; i < n; ++i) data[done + i] = Pcm16To8(FloatToPcm16(buffer[i]));
        done += n;
    }
}

}  // namespace vl

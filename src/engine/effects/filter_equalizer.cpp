#include "engine/effects/filter_equalizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/effects/pcm_sample.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl {

namespace {

// Steps after a glide during which a filter that came back to 0 dB still runs, so that what it
// still holds dies away instead of stopping at once: about 90 ms at 44.1 kHz.
constexpr int kSettleSteps = 128;

float Linear(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

int16_t ToPcm16(float v) {
    v = std::clamp(v, -32768.0f, 32767.0f);
    return static_cast<int16_t>(std::lrint(v));
}

// ToPcm16 over count samples; four at a time where the processor rounds as lrint does (to
// nearest, which the program never changes), without a library call per sample.
void ToPcm16(const float* __restrict from, int16_t* __restrict to, uint32_t count) {
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(from + i), lo), hi));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packs_epi32(v, v));
    }
#endif
    for (; i < count; ++i) to[i] = ToPcm16(from[i]);
}

}  // namespace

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
            filters_[b] = EqualizerBandFilter(b, now_.bandDb[b]);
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
// Stereo sections as a pipeline across the lanes of kVectors four-float vectors: lanes 2j and
// 2j + 1 are section j's two channels, and at each step every section takes the frame the
// section before it gave out one step earlier, so all sections of a step run side by side
// instead of waiting on each other. A lane does the scalar loop's operations in its order, so
// the samples come out the same. Sections past the last active one pass their input.
template <int kVectors>
void FilterEqualizer::RunPipeline(float* __restrict x, uint32_t frames) {
    constexpr int kStages = 2 * kVectors;
    constexpr int kLanes = 4 * kVectors;
    alignas(16) float lane[7][kLanes];  // b0, b1, b2, a1, a2, s1, s2
    for (int j = 0; j < kStages; ++j) {
        const bool on = j < activeCount_;
        const Biquad f = on ? filters_[active_[j]] : Biquad{};
        for (int c = 0; c < 2; ++c) {
            const int l = 2 * j + c;
            lane[0][l] = f.b0;
            lane[1][l] = f.b1;
            lane[2][l] = f.b2;
            lane[3][l] = f.a1;
            lane[4][l] = f.a2;
            lane[5][l] = on ? s1_[active_[j]][c] : 0.0f;
            lane[6][l] = on ? s2_[active_[j]][c] : 0.0f;
        }
    }
    __m128 b0[kVectors], b1[kVectors], b2[kVectors], a1[kVectors], a2[kVectors], s1[kVectors], s2[kVectors];
    __m128 y[kVectors];
    for (int k = 0; k < kVectors; ++k) {
        b0[k] = _mm_load_ps(lane[0] + 4 * k);
        b1[k] = _mm_load_ps(lane[1] + 4 * k);
        b2[k] = _mm_load_ps(lane[2] + 4 * k);
        a1[k] = _mm_load_ps(lane[3] + 4 * k);
        a2[k] = _mm_load_ps(lane[4] + 4 * k);
        s1[k] = _mm_load_ps(lane[5] + 4 * k);
        s2[k] = _mm_load_ps(lane[6] + 4 * k);
        y[k] = _mm_setzero_ps();
    }
    ApplyFlat(x, 2 * frames);
    // Frame t enters at step t and leaves section kStages - 1 at step t + kStages - 1. In the
    // first and last kStages - 1 steps some sections have no frame: their state stays.
    const uint32_t steps = frames + kStages - 1;
    for (uint32_t t = 0; t < steps; ++t) {
        const __m128 in = t < frames ? _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(x + 2 * t)))
                                     : _mm_setzero_ps();
        __m128 v[kVectors];
        v[0] = _mm_shuffle_ps(in, y[0], _MM_SHUFFLE(1, 0, 1, 0));
        for (int k = 1; k < kVectors; ++k) v[k] = _mm_shuffle_ps(y[k - 1], y[k], _MM_SHUFFLE(1, 0, 3, 2));
        const bool edge = t + 1 < static_cast<uint32_t>(kStages) || t >= frames;
        for (int k = 0; k < kVectors; ++k) {
            y[k] = _mm_add_ps(_mm_mul_ps(b0[k], v[k]), s1[k]);
            __m128 n1 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(b1[k], v[k]), _mm_mul_ps(a1[k], y[k])), s2[k]);
            __m128 n2 = _mm_sub_ps(_mm_mul_ps(b2[k], v[k]), _mm_mul_ps(a2[k], y[k]));
            if (edge) {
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
    }
    for (int k = 0; k < kVectors; ++k) {
        _mm_store_ps(lane[5] + 4 * k, s1[k]);
        _mm_store_ps(lane[6] + 4 * k, s2[k]);
    }
    for (int j = 0; j < activeCount_ && j < kStages; ++j)
        for (int c = 0; c < 2; ++c) {
            s1_[active_[j]][c] = lane[5][2 * j + c];
            s2_[active_[j]][c] = lane[6][2 * j + c];
        }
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
template <int kChannels, int kFilters>
VL_SAMPLE_LOOP void FilterEqualizer::RunFrames(float* __restrict x, uint32_t frames) {
#if defined(__SSE2__)
    if constexpr (kChannels == 2 && kFilters > 0) {
        RunPipeline<(kFilters + 1) / 2>(x, frames);
        return;
    }
#endif
    constexpr int kRoom = kFilters > 0 ? kFilters : 1;  // no arrays of length 0
    Biquad f[kRoom];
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
            for (int c = 0; c < kChannels; ++c) {
                const float y = f[i].b0 * v[c] + s1[i][c];
                s1[i][c] = f[i].b1 * v[c] - f[i].a1 * y + s2[i][c];
                s2[i][c] = f[i].b2 * v[c] - f[i].a2 * y;
                v[c] = y;
            }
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
void FilterEqualizer::RunSamples(float* __restrict x, uint32_t count) {
    float flat = flat_;
    const float flatDelta = flatDelta_;
    int c = channel_;
    for (uint32_t j = 0; j < count; ++j) {
        float v = x[j] * flat;
        flat += flatDelta;
        for (int i = 0; i < activeCount_; ++i) {
            const int b = active_[i];
            const Biquad f = filters_[b];
            const float y = f.b0 * v + s1_[b][c];
            s1_[b][c] = f.b1 * v - f.a1 * y + s2_[b][c];
            s2_[b][c] = f.b2 * v - f.a2 * y;
            v = y;
        }
        x[j] = v;
        if (++c == channels_) c = 0;
    }
    channel_ = c;
    flat_ = flat;
}

namespace {

template <int kChannels, size_t... kFilters>
constexpr auto FrameRunners(std::index_sequence<kFilters...>) {
    return std::array<void (FilterEqualizer::*)(float*, uint32_t), sizeof...(kFilters)>{
        &FilterEqualizer::RunFrames<kChannels, static_cast<int>(kFilters)>...};
}

}  // namespace

void FilterEqualizer::Run(float* x, uint32_t count) {
    static constexpr auto kMono = FrameRunners<1>(std::make_index_sequence<kEqualizerBands + 1>());
    static constexpr auto kStereo = FrameRunners<2>(std::make_index_sequence<kEqualizerBands + 1>());
    while (count > 0) {
        uint32_t span = count;
        if (stepsLeft_ > 0) span = std::min<uint32_t>(span, static_cast<uint32_t>(samplesToStep_));
        uint32_t done = 0;
        if (channels_ <= 2) {
            if (channel_ != 0) {  // the rest of a frame a buffer ended inside
                done = std::min<uint32_t>(span, static_cast<uint32_t>(channels_ - channel_));
                RunSamples(x, done);
            }
            const uint32_t frames = (span - done) / static_cast<uint32_t>(channels_);
            (this->*(channels_ == 1 ? kMono : kStereo)[activeCount_])(x + done, frames);
            done += frames * static_cast<uint32_t>(channels_);
        }
        RunSamples(x + done, span - done);
        x += span;
        count -= span;
        if (stepsLeft_ > 0 && (samplesToStep_ -= static_cast<int>(span)) == 0) Step();
    }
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
    alignas(32) float buffer[kPcmChunk];
    if (bits == 16) {
        ForEachChunk16(data, length / 2, [&](int16_t* s, uint32_t n) {
            for (uint32_t i = 0; i < n; ++i) buffer[i] = s[i];
            Run(buffer, n);
            ToPcm16(buffer, s, n);
        });
        return;
    }
    if (bits == 24 || bits == 32) {
        // Wide samples in float on the 16-bit scale: the filters are the same, and a float
        // keeps every bit of a 24-bit sample.
        ForEachChunkWide(bits, data, length / static_cast<uint32_t>(bits / 8), kPcmChunk,
                         [this](float* s, uint32_t n) { Run(s, n); });
        return;
    }
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = std::min(length - done, kPcmChunk);
        for (uint32_t i = 0; i < n; ++i) buffer[i] = static_cast<float>(Pcm8To16(data[done + i]));
        Run(buffer, n);
        for (uint32_t i = 0; i < n; ++i) data[done + i] = Pcm16To8(ToPcm16(buffer[i]));
        done += n;
    }
}

}  // namespace vl

#include "engine/effects/filter_equalizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/effects/pcm_sample.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace vl {

namespace {

// Steps after a glide during which a filter that came back to 0 dB still runs, so that what it
// still holds dies away instead of stopping at once: about 90 ms at 44.1 kHz.
constexpr int kSettleSteps = 128;

// Filter states that decay towards zero would otherwise fall into the processor's slow
// denormal arithmetic; flushed to zero while the equalizer runs.
class FlushDenormals {
public:
#if defined(__SSE__)
    FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }
    ~FlushDenormals() { _mm_setcsr(saved_); }

private:
    unsigned saved_;
#endif
};

float Linear(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

int16_t ToPcm16(float v) {
    v = std::clamp(v, -32768.0f, 32767.0f);
    return static_cast<int16_t>(std::lrint(v));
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

// kFilters sections over whole frames of kChannels, in registers: the sections of one frame
// wait on each other, those of the two channels and of the next frame do not.
template <int kChannels, int kFilters>
VL_SAMPLE_LOOP void FilterEqualizer::RunFrames(float* __restrict x, uint32_t frames) {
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
            for (uint32_t i = 0; i < n; ++i) s[i] = ToPcm16(buffer[i]);
        });
        return;
    }
    if (bits == 24 || bits == 32) {
        // Wide samples in float on the 16-bit scale: the filters are the same, and a float
        // keeps every bit of a 24-bit sample.
        const uint32_t bytes = static_cast<uint32_t>(bits / 8);
        for (uint32_t done = 0; done + bytes <= length;) {
            const uint32_t n = std::min((length - done) / bytes, kPcmChunk);
            for (uint32_t i = 0; i < n; ++i) buffer[i] = ToSixteenScale(ReadPcmSample(data + done + i * bytes, bits), bits);
            Run(buffer, n);
            for (uint32_t i = 0; i < n; ++i) WritePcmSample(data + done + i * bytes, bits, FromSixteenScale(buffer[i], bits));
            done += n * bytes;
        }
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

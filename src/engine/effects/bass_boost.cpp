#include "engine/effects/bass_boost.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/effects/pcm_sample.h"

#if defined(VL_VECTOR_FMA)
#include <immintrin.h>
#endif

namespace vl {

namespace {

constexpr int kMaxLevel = 20;
constexpr double kQ30 = 1073741824.0;

// The history holds two channels; anything else is left unfiltered.
bool ChannelsSupported(int channels) { return channels == 1 || channels == 2; }

// Filter output back to samples at the loudness compensation.
VL_SAMPLE_LOOP void BassOutput(int16_t* __restrict s, const int32_t* __restrict y, uint32_t count, int32_t gain) {
    for (uint32_t k = 0; k < count; ++k) s[k] = static_cast<int16_t>(Clamp16((y[k] >> 14) * gain / 100));
}

// The filter's input part, b0 x[n] + b1 x[n-1] + b2 x[n-2], over count samples that follow
// the two frames before them at the start of x. It waits for no output, so it vectorises;
// 32-bit coefficients times 32-bit samples are exact in 64 bits, and the sum wraps like the
// machine's.
template <int kChannels>
VL_SAMPLE_LOOP void BassInputPart(const int32_t* __restrict x, uint64_t* __restrict ahead, uint32_t count, int32_t b0,
                                  int32_t b1, int32_t b2) {
    for (size_t n = 0; n < count; ++n)  // a 32-bit index could wrap: the loads would not be contiguous
        ahead[n] = static_cast<uint64_t>(int64_t{b0} * x[n + 2 * kChannels]) +
                   static_cast<uint64_t>(int64_t{b1} * x[n + kChannels]) + static_cast<uint64_t>(int64_t{b2} * x[n]);
}

// The recursion over the input part: two products a sample, the feedback one last, with the
// history in locals (kept in memory, each output would wait for its own store to come back as
// the next sample's feedback).
template <int kChannels>
void BassFeedback(const uint64_t* __restrict ahead, int32_t* __restrict out, uint32_t count, int64_t a1, int64_t a2,
                  int32_t (&y1s)[2], int32_t (&y2s)[2]) {
    int32_t y1[kChannels], y2[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        y1[c] = y1s[c];
        y2[c] = y2s[c];
    }
    for (uint32_t n = 0; n < count; n += kChannels) {
        for (int c = 0; c < kChannels; ++c) {
            // Unsigned, so an extreme history wraps like the 64-bit machine sum.
            const uint64_t acc = ahead[n + c] - static_cast<uint64_t>(a2 * y2[c]) - static_cast<uint64_t>(a1 * y1[c]);
            const auto y = static_cast<int32_t>(static_cast<int64_t>(acc) >> 30);
            y2[c] = y1[c];
            y1[c] = y;
            out[n + c] = y;
        }
    }
    for (int c = 0; c < kChannels; ++c) {
        y1s[c] = y1[c];
        y2s[c] = y2[c];
    }
}

bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

void BassBoost::SetLevel(int level) {
    Locked hold(lock_);
    level_ = std::clamp(level, 0, kMaxLevel);
    ComputeCoefficients();
}

void BassBoost::GetParams(EffectParams& params) const {
    const EffectParams level = LevelParams(level_);
    params.enable = level.enable;
    params.rate = level.rate;
}

bool BassBoost::Prepare(int channels, int sampleRate) {
    Locked hold(lock_);
    channels_ = channels;
    sampleRate_ = sampleRate;
    if (level_ != 0 && channels_ != 0 && sampleRate_ != 0) ComputeCoefficients();
    return true;
}

void BassBoost::ClearHistory() {
    Locked hold(lock_);
    for (int c = 0; c < 2; ++c) {
        x1_[c] = x2_[c] = y1_[c] = y2_[c] = 0;
        std::fill(std::begin(fx_[c]), std::end(fx_[c]), 0.0);
        std::fill(std::begin(fy_[c]), std::end(fy_[c]), 0.0);
    }
}

void BassBoost::Release() {
    Locked hold(lock_);
    channels_ = 0;
    sampleRate_ = 0;
}

void BassBoost::ComputeCoefficients() {
    gain_ = static_cast<int>(std::pow(10.0, level_ * -0.02) * 100);
    ClearHistory();
    if (sampleRate_ <= 0) return;  // no run yet: the next Prepare computes them

    // Low shelf at 140 Hz; A = 10^(level/80), so level 20 is a 10 dB shelf.
    const double A = std::exp(level_ * std::log(10.0) * 0.0125);
    const double w0 = 879.64594300492 / sampleRate_;
    const double cs = std::cos(w0);
    const double sn = std::sin(w0);
    const double beta = std::sqrt((A * A + 1) / 3 - (A - 1) * (A - 1));
    const double a0 = (A + 1) + (A - 1) * cs + beta * sn;
    const double b0 = A * ((A + 1) - (A - 1) * cs + beta * sn) / a0;
    const double b1 = 2 * A * ((A - 1) - (A + 1) * cs) / a0;
    const double b2 = A * ((A + 1) - (A - 1) * cs - beta * sn) / a0;
    const double a1 = -2 * ((A - 1) + (A + 1) * cs) / a0;
    const double a2 = ((A + 1) + (A - 1) * cs - beta * sn) / a0;
    fb0_ = b0;
    fb1_ = b1;
    fb2_ = b2;
    fa1_ = a1;
    fa2_ = a2;
    // The denominator times 1 - a1 z^-1 + a2 z^-2 has terms at z^-2 and z^-4 only; the
    // numerator is multiplied by the same.
    ahead_[0] = b0;
    ahead_[1] = b1 - a1 * b0;
    ahead_[2] = b2 - a1 * b1 + a2 * b0;
    ahead_[3] = a2 * b1 - a1 * b2;
    ahead_[4] = a2 * b2;
    aheadA2_ = 2 * a2 - a1 * a1;
    aheadA4_ = a2 * a2;
    b0_ = static_cast<int64_t>(b0 * kQ30);
    b1_ = static_cast<int64_t>(b1 * kQ30);
    b2_ = static_cast<int64_t>(b2 * kQ30);
    a1_ = static_cast<int64_t>(a1 * kQ30);
    a2_ = static_cast<int64_t>(a2 * kQ30);
}

bool BassBoost::Active() const { return level_ != 0 && sampleRate_ > 0 && ChannelsSupported(channels_); }

void BassBoost::ProcessFloat(float* samples, uint32_t count) {
    Locked hold(lock_);
    if (!Active() || samples == nullptr) return;
    if (channels_ == 2 && ProcessorFuses()) RunFloatPairs(samples, count / 2);
    else if (channels_ == 2) RunFloat<2>(samples, count / 2);
    else RunFloat<1>(samples, count);
}

namespace {

// One frame of the filter in double over float samples on the 16-bit scale; x and y hold each
// channel's inputs and outputs, the latest first.
template <int kChannels>
inline void BassFrame(float* s, const double (&b)[3], double a1, double a2, double gain, double (&x)[2][4],
                      double (&y)[2][4]) {
    for (int c = 0; c < kChannels; ++c) {
        const double in = s[c];
        const double out = b[0] * in + b[1] * x[c][0] + b[2] * x[c][1] - a1 * y[c][0] - a2 * y[c][1];
        for (int k = 3; k > 0; --k) {
            x[c][k] = x[c][k - 1];
            y[c][k] = y[c][k - 1];
        }
        x[c][0] = in;
        y[c][0] = out;
        s[c] = ClampSixteenScale(static_cast<float>(out * gain));
    }
}

#if defined(VL_VECTOR_FMA)
// Stereo frames two at a time in four-double vectors [L, R of frame n, L, R of frame n + 1]:
// y[n] = sum of ahead[k] x[n - k] - a2 y[n - 2] - a4 y[n - 4], so each vector waits on one fused
// multiply-add of the vector before. pairs * 2 frames from s; x and y as BassFrame keeps them.
VL_VECTOR_FMA void BassStereoPairs(float* s, uint32_t pairs, const double (&ahead)[5], double a2, double a4,
                                   double gain, double (&x)[2][4], double (&y)[2][4]) {
    constexpr uint32_t kPairs = 128;
    // Four frames of history, then the frames of the piece, as doubles.
    alignas(32) double in[2 * (4 + 2 * kPairs)];
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 2; ++c) in[2 * (3 - k) + c] = x[c][k];
    __m256d before = _mm256_setr_pd(y[0][1], y[1][1], y[0][0], y[1][0]);   // frames n - 2, n - 1
    __m256d earlier = _mm256_setr_pd(y[0][3], y[1][3], y[0][2], y[1][2]);  // frames n - 4, n - 3
    const __m256d d0 = _mm256_set1_pd(ahead[0]), d1 = _mm256_set1_pd(ahead[1]), d2 = _mm256_set1_pd(ahead[2]);
    const __m256d d3 = _mm256_set1_pd(ahead[3]), d4 = _mm256_set1_pd(ahead[4]);
    const __m256d c2 = _mm256_set1_pd(a2), c4 = _mm256_set1_pd(a4), g = _mm256_set1_pd(gain);
    const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(kSixteenScaleTop);
    while (pairs > 0) {
        const uint32_t n = std::min(pairs, kPairs);
        for (uint32_t k = 0; k < 4 * n; k += 4) _mm256_store_pd(in + 8 + k, _mm256_cvtps_pd(_mm_loadu_ps(s + k)));
        for (uint32_t m = 0; m < n; ++m) {
            const double* at = in + 8 + 4 * m;
            const __m256d v = _mm256_fmadd_pd(
                d0, _mm256_load_pd(at),
                _mm256_fmadd_pd(d1, _mm256_loadu_pd(at - 2),
                                _mm256_fmadd_pd(d2, _mm256_load_pd(at - 4),
                                                _mm256_fmadd_pd(d3, _mm256_loadu_pd(at - 6),
                                                                _mm256_mul_pd(d4, _mm256_load_pd(at - 8))))));
            const __m256d out = _mm256_fnmadd_pd(c2, before, _mm256_fnmadd_pd(c4, earlier, v));
            earlier = before;
            before = out;
            const __m128 f = _mm256_cvtpd_ps(_mm256_mul_pd(out, g));
            _mm_storeu_ps(s + 4 * m, _mm_min_ps(_mm_max_ps(f, lo), hi));
        }
        std::memcpy(in, in + 4 * n, 8 * sizeof(double));  // the last four frames lead the next piece
        s += 4 * n;
        pairs -= n;
    }
    alignas(32) double late[4], early[4];
    _mm256_store_pd(late, before);
    _mm256_store_pd(early, earlier);
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < 4; ++k) x[c][k] = in[2 * (3 - k) + c];
        y[c][0] = late[2 + c];
        y[c][1] = late[c];
        y[c][2] = early[2 + c];
        y[c][3] = early[c];
    }
}
#endif

}  // namespace

// The filter of Run in double over float samples on the 16-bit scale.
template <int kChannels>
void BassBoost::RunFloat(float* s, uint32_t frames) {
    const double b[3] = {fb0_, fb1_, fb2_};
    const double gain = gain_ / 100.0;
    for (uint32_t f = 0; f < frames; ++f, s += kChannels) BassFrame<kChannels>(s, b, fa1_, fa2_, gain, fx_, fy_);
}

// Stereo frames in pairs with vectors where the processor fuses, the same filter within rounding.
void BassBoost::RunFloatPairs(float* s, uint32_t frames) {
#if defined(VL_VECTOR_FMA)
    BassStereoPairs(s, frames / 2, ahead_, aheadA2_, aheadA4_, gain_ / 100.0, fx_, fy_);
    s += 2 * (frames - frames % 2);
    frames %= 2;
#endif
    RunFloat<2>(s, frames);
}

void BassBoost::Process(int bits, uint8_t* data, uint32_t length) {
    Locked hold(lock_);
    if (!Active() || data == nullptr || (bits != 8 && bits != 16)) return;

    const uint32_t frames = length / static_cast<uint32_t>(bits / 8 * channels_);
    if (bits == 16) {
        if (channels_ == 2) Run16<2>(data, frames * 2);
        else Run16<1>(data, frames);
    } else {
        if (channels_ == 2) Run<2, false>(data, frames);
        else Run<1, false>(data, frames);
    }
}

// The filter over 16-bit chunks in three passes: the input part, which vectorises; the
// recursion, the only serial part; the output gain, which vectorises.
template <int kChannels>
void BassBoost::Run16(uint8_t* data, uint32_t samples) {
    // Coefficients beyond 32 bits come only with sample rates far below any file's.
    if (!FitsInt32(b0_) || !FitsInt32(b1_) || !FitsInt32(b2_)) {
        Run<kChannels, true>(data, samples / kChannels);
        return;
    }
    constexpr int kHistory = 2 * kChannels;
    const auto b0 = static_cast<int32_t>(b0_), b1 = static_cast<int32_t>(b1_), b2 = static_cast<int32_t>(b2_);
    const int32_t gain = gain_;
    // The two frames before the chunk, then the chunk, in the filter domain.
    alignas(32) int32_t x[kHistory + kPcmChunk];
    for (int c = 0; c < kChannels; ++c) {
        x[c] = x2_[c];
        x[kChannels + c] = x1_[c];
    }
    ForEachChunk16(data, samples, [&](int16_t* s, uint32_t n) {
        alignas(32) uint64_t ahead[kPcmChunk];
        alignas(32) int32_t out[kPcmChunk];
        for (uint32_t k = 0; k < n; ++k) x[kHistory + k] = s[k] * 16384;
        BassInputPart<kChannels>(x, ahead, n, b0, b1, b2);
        BassFeedback<kChannels>(ahead, out, n, a1_, a2_, y1_, y2_);
        BassOutput(s, out, n, gain);
        std::memmove(x, x + n, kHistory * sizeof(int32_t));  // the next chunk's two frames before
    });
    for (int c = 0; c < kChannels; ++c) {
        x2_[c] = x[c];
        x1_[c] = x[kChannels + c];
    }
}

// Coefficients and history in locals: stores through the buffer's byte pointer could alias
// the members and force reloads on every sample.
template <int kChannels, bool k16Bit>
void BassBoost::Run(uint8_t* p, uint32_t frames) {
    const int64_t b0 = b0_, b1 = b1_, b2 = b2_, a1 = a1_, a2 = a2_;
    const int32_t gain = gain_;
    int32_t x1[2] = {x1_[0], x1_[1]}, x2[2] = {x2_[0], x2_[1]};
    int32_t y1[2] = {y1_[0], y1_[1]}, y2[2] = {y2_[0], y2_[1]};
    for (uint32_t f = 0; f < frames; ++f) {
        for (int c = 0; c < kChannels; ++c, p += k16Bit ? 2 : 1) {
            // Into the filter domain: both widths end up with the full scale near 2^29.
            const int32_t x = k16Bit ? ReadPcm16(p) * 16384 : (static_cast<int32_t>(*p) - 128) * 4194304;
            // Summed as unsigned so that an extreme history wraps like the 64-bit machine sum
            // instead of overflowing.
            const uint64_t acc = static_cast<uint64_t>(b0 * x) + static_cast<uint64_t>(b1 * x1[c]) +
                                 static_cast<uint64_t>(b2 * x2[c]) - static_cast<uint64_t>(a1 * y1[c]) -
                                 static_cast<uint64_t>(a2 * y2[c]);
            const int32_t y = static_cast<int32_t>(static_cast<int64_t>(acc) >> 30);
            x2[c] = x1[c];
            x1[c] = x;
            y2[c] = y1[c];
            y1[c] = y;

            const int32_t v = (y >> 14) * gain / 100;
            if (k16Bit) WritePcm16(p, Clamp16(v));
            else *p = Pcm16To8(v);
        }
    }
    for (int c = 0; c < 2; ++c) {
        x1_[c] = x1[c];
        x2_[c] = x2[c];
        y1_[c] = y1[c];
        y2_[c] = y2[c];
    }
}

const EffectDescriptor kBassBoostEffect = {
    .kind = kEffectBassBoost,
    .name = "bass",
    .create = MakeEffect<BassBoost>,
    .stage = 2,
    .rateValue = L"BassBoost",
    .defaults = LevelParams(0),
    .presetSection = "Versolune BassBoost",
    .label = "Bass Boost",
    .page = EffectPage::kBassBoost,
    .sliderMax = kMaxLevel,
    .tickFrom = 0,
    .tickTo = 18,
    .tickStep = 2,
    .option = "--bass",
};

}  // namespace vl

#include "engine/effects/bass_boost.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/effects/pcm_sample.h"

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
        fx1_[c] = fx2_[c] = fy1_[c] = fy2_[c] = 0;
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
    if (channels_ == 2) RunFloat<2>(samples, count / 2);
    else RunFloat<1>(samples, count);
}

// The filter of Run in double over float samples on the 16-bit scale.
template <int kChannels>
void BassBoost::RunFloat(float* s, uint32_t frames) {
    const double b0 = fb0_, b1 = fb1_, b2 = fb2_, a1 = fa1_, a2 = fa2_;
    const double gain = gain_ / 100.0;
    double x1[2] = {fx1_[0], fx1_[1]}, x2[2] = {fx2_[0], fx2_[1]};
    double y1[2] = {fy1_[0], fy1_[1]}, y2[2] = {fy2_[0], fy2_[1]};
    for (uint32_t f = 0; f < frames; ++f, s += kChannels) {
        for (int c = 0; c < kChannels; ++c) {
            const double x = s[c];
            const double y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
            x2[c] = x1[c];
            x1[c] = x;
            y2[c] = y1[c];
            y1[c] = y;
            s[c] = ClampSixteenScale(static_cast<float>(y * gain));
        }
    }
    for (int c = 0; c < 2; ++c) {
        fx1_[c] = x1[c];
        fx2_[c] = x2[c];
        fy1_[c] = y1[c];
        fy2_[c] = y2[c];
    }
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

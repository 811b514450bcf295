#include "engine/effects/spatial_effects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/effects/pcm_sample.h"

namespace vl {

namespace {

// Lines hold one second; below a few entries the ring and its sweep have no room.
constexpr int kMinChorusRate = 8;
constexpr int kMaxChorusRate = 1000000;

// Runs fn(sample16) -> sample16 over interleaved stereo frames of either width.
template <typename Fn>
void ForEachFrame(int bits, uint8_t* data, uint32_t length, Fn fn) {
    if (data == nullptr) return;
    // One loop per width, so the per-frame work carries no width test.
    if (bits == 16) {
        const uint32_t frames = length / 4;
        for (uint32_t f = 0; f < frames; ++f, data += 4) {
            int32_t l = ReadPcm16(data), r = ReadPcm16(data + 2);
            fn(l, r);
            WritePcm16(data, l);
            WritePcm16(data + 2, r);
        }
    } else if (bits == 8) {
        const uint32_t frames = length / 2;
        for (uint32_t f = 0; f < frames; ++f, data += 2) {
            int32_t l = Pcm8To16(data[0]), r = Pcm8To16(data[1]);
            fn(l, r);
            data[0] = Pcm16To8(l);
            data[1] = Pcm16To8(r);
        }
    }
}

// Both formulas are one: each sample plus its difference to the other channel of the frame,
// so the loop runs over the samples in order against a copy with the pairs swapped. The swap
// turns each frame, read as one 32-bit word, by 16 bits: a loop that vectorises, where
// picking s[k ^ 1] one sample at a time took most of the effect's time.
VL_SAMPLE_LOOP void SurroundChunk(int16_t* __restrict s, uint32_t count, int32_t rate, int32_t gain) {
    alignas(32) uint32_t frames[kPcmChunk / 2];
    const uint32_t frameCount = count / 2;
    std::memcpy(frames, s, frameCount * sizeof(uint32_t));
    for (uint32_t k = 0; k < frameCount; ++k) frames[k] = (frames[k] << 16) | (frames[k] >> 16);
    alignas(32) int16_t other[kPcmChunk];
    std::memcpy(other, frames, frameCount * sizeof(uint32_t));
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t x = s[k];
        s[k] = static_cast<int16_t>(Clamp16(gain * (x + (x - other[k]) * rate / 100) / 100));
    }
}

// The surround's formula over float frames, four at a time against a copy with the channels of
// each frame swapped.
VL_SAMPLE_LOOP void SurroundFrames(float* __restrict s, uint32_t frames, float rate, float gain) {
    using Eight = float __attribute__((vector_size(32)));
    const Eight lo = Eight{} - 32768.0f, hi = Eight{} + kSixteenScaleTop;
    uint32_t k = 0;
    for (; k + 4 <= frames; k += 4) {
        Eight x;
        std::memcpy(&x, s + 2 * k, sizeof x);
        const Eight other = __builtin_shufflevector(x, x, 1, 0, 3, 2, 5, 4, 7, 6);
        Eight y = gain * (x + (x - other) * rate);
        y = y < lo ? lo : y;
        y = y > hi ? hi : y;
        std::memcpy(s + 2 * k, &y, sizeof y);
    }
    for (; k < frames; ++k) {
        const float l = s[2 * k], r = s[2 * k + 1];
        s[2 * k] = ClampSixteenScale(gain * (l + (l - r) * rate));
        s[2 * k + 1] = ClampSixteenScale(gain * (r + (r - l) * rate));
    }
}

}  // namespace

int SpatialGain(int rate) {
    // A negative rate would otherwise push the factor past what an int holds.
    const double g = std::pow(10.0, rate * -0.00175) * 100;
    return g >= INT_MAX ? INT_MAX : static_cast<int>(g);
}

// ---- Surround ----

void Surround::SetParams(const EffectParams& params) {
    Locked hold(lock_);
    enable_ = params.enable;
    rate_ = std::clamp(params.rate, 0, 100);
    gain_ = SpatialGain(rate_);
}

void Surround::GetParams(EffectParams& params) const {
    Locked hold(lock_);
    params.enable = enable_;
    params.delay = 0;
    params.rate = rate_;
}

void Surround::Process(int bits, uint8_t* data, uint32_t length) {
    int enable, rate, gain;
    {
        Locked hold(lock_);
        enable = enable_;
        rate = rate_;
        gain = gain_;
    }
    if (enable == 0 || rate == 0) return;
    if (bits == 16 && data != nullptr) {
        // rate 0..100 and gain 0..100 keep every step within 32 bits.
        ForEachChunk16(data, length / 4 * 2, [rate, gain](int16_t* s, uint32_t n) { SurroundChunk(s, n, rate, gain); });
        return;
    }
    ForEachFrame(bits, data, length, [rate, gain](int32_t& l, int32_t& r) {
        const int32_t L = l, R = r;
        l = Clamp16(gain * (L + rate * (L - R) / 100) / 100);
        r = Clamp16(gain * (R + (R - L) * rate / 100) / 100);
    });
}

void Surround::ProcessFloat(float* s, uint32_t count) {
    float rate, gain;
    {
        Locked hold(lock_);
        if (enable_ == 0 || rate_ == 0 || s == nullptr) return;
        rate = static_cast<float>(rate_) / 100;
        gain = static_cast<float>(gain_) / 100;
    }
    SurroundFrames(s, count / 2, rate, gain);
}

// ---- 3D chorus ----

Chorus3D::Chorus3D() { Reset(); }

Chorus3D::~Chorus3D() { Release(); }

void Chorus3D::SetParams(const EffectParams& params) {
    Locked hold(lock_);
    enable_ = params.enable;
    rate_ = params.rate;
    Reset();
}

void Chorus3D::GetParams(EffectParams& params) const {
    params.enable = enable_;
    params.rate = rate_;
}

void Chorus3D::Prepare(int sampleRate) {
    Locked hold(lock_);
    Release();
    if (sampleRate < kMinChorusRate || sampleRate > kMaxChorusRate) return;  // stays unprepared
    line_[0] = new (std::nothrow) int32_t[static_cast<size_t>(sampleRate)];
    line_[1] = new (std::nothrow) int32_t[static_cast<size_t>(sampleRate)];
    if (line_[0] == nullptr || line_[1] == nullptr) {
        Release();
        return;
    }
    size_ = sampleRate;
    baseDelay_ = sampleRate * 6 / 1000;
    step_ = 1;
    Reset();
}

void Chorus3D::Reset() {
    Locked hold(lock_);
    write_[0] = write_[1] = 0;
    sweep_[0] = 0;
    sweep_[1] = size_ / 2;
    ClearLines();
    gain_ = SpatialGain(rate_);
}

void Chorus3D::UseLines(bool floats) {
    if (floatLines_ == floats) return;
    floatLines_ = floats;
    ClearLines();
}

void Chorus3D::ClearLines() {
    // Byte by byte: silence for either kind of value.
    for (int32_t* line : line_)
        if (line != nullptr) std::memset(line, 0, static_cast<size_t>(size_) * sizeof(int32_t));
}

void Chorus3D::Release() {
    Locked hold(lock_);
    delete[] line_[0];
    delete[] line_[1];
    line_[0] = line_[1] = nullptr;
    size_ = 0;
}

namespace {

// Where the delayed copy is read for write index w and sweep index sw: entries i and j, j
// weighted frac/256. The triangle sweep moves the extra delay in 1/256 samples.
struct ChorusTap {
    int i, j, frac;
};

inline ChorusTap ChorusTapAt(int w, int sw, int size, int base, int step) {
    const int ring = size - 1;  // the line is used as a ring of size - 1 entries
    const int t = sw < size / 2 ? sw : size - sw;
    int64_t pos = int64_t{w - base} * 256 - int64_t{step} * t;
    if (pos < 0) pos += int64_t{ring} * 256;
    const int i = static_cast<int>(pos >> 8);
    return {i, i + 1 == ring ? 0 : i + 1, static_cast<int>(pos & 255)};
}

// One channel of the 3D chorus over a whole buffer; the channels share no state, so each runs
// in its own tight loop. Wide selects 64/128-bit arithmetic for rates outside the page's 0..100.
template <bool k16Bit, bool kWide>
void ChorusChannel(uint8_t* p, uint32_t frames, int32_t* line, int& writeIndex, int& sweepIndex, int size,
                   int base, int step, int rate, int gain) {
    constexpr uint32_t kBytes = k16Bit ? 2 : 1;
    const int ring = size - 1;
    int w = writeIndex, sw = sweepIndex;
    for (uint32_t f = 0; f < frames; ++f, p += 2 * kBytes) {
        const int32_t x = k16Bit ? ReadPcm16(p) : Pcm8To16(*p);
        const auto [i, j, frac] = ChorusTapAt(w, sw, size, base, step);
        line[w] = x;
        if (++w >= ring) w = 0;
        if (++sw >= ring) sw = 0;
        int32_t y;
        if (!kWide) {
            // 16-bit samples keep the delayed value within 2^24 and, with rate and gain in
            // 0..100, every step within 32 bits.
            const int32_t delayed = line[i] * (256 - frac) + line[j] * frac;
            y = Clamp16(((x * 256 - delayed * rate / 100) * gain / 100) >> 8);
        } else {
            const int64_t delayed = int64_t{line[i]} * (256 - frac) + int64_t{line[j]} * frac;
            const __int128 v = static_cast<__int128>(int64_t{x} * 256 - delayed * rate / 100) * gain / 100;
            const __int128 wide = v >> 8;
            y = wide < -32768 ? -32768 : (wide > 32767 ? 32767 : static_cast<int32_t>(wide));
        }
        if (k16Bit) WritePcm16(p, y);
        else *p = Pcm16To8(y);
    }
    writeIndex = w;
    sweepIndex = sw;
}

// The chorus of ChorusChannel over float samples on the 16-bit scale (rate and gain as
// fractions), the line holding floats.
void ChorusChannelFloat(float* s, uint32_t frames, float* line, int& writeIndex, int& sweepIndex, int size, int base,
                        int step, float rate, float gain) {
    const int ring = size - 1;
    int w = writeIndex, sw = sweepIndex;
    for (uint32_t f = 0; f < frames; ++f, s += 2) {
        const float x = *s;
        const auto [i, j, frac] = ChorusTapAt(w, sw, size, base, step);
        line[w] = x;
        if (++w >= ring) w = 0;
        if (++sw >= ring) sw = 0;
        const auto weight = static_cast<float>(frac);
        const float delayed = (line[i] * (256 - weight) + line[j] * weight) * (1.0f / 256);
        *s = ClampSixteenScale((x - delayed * rate) * gain);
    }
    writeIndex = w;
    sweepIndex = sw;
}

// The delayed values of count frames whose read index rises by one a frame while the fraction
// moves by fracStep and stays within 0..255: two neighbouring entries of the line, weighted.
VL_SAMPLE_LOOP void ChorusTaps(const int32_t* __restrict line, int32_t* __restrict delayed, int count, int32_t frac,
                               int32_t fracStep) {
    for (int k = 0; k < count; ++k) {
        const int32_t f = frac + fracStep * k;
        delayed[k] = line[k] * (256 - f) + line[k + 1] * f;
    }
}

// ChorusTaps in float, as ChorusChannelFloat computes them.
VL_SAMPLE_LOOP void ChorusTapsFloat(const float* __restrict line, float* __restrict delayed, int count, int32_t frac,
                                    int32_t fracStep) {
    for (int k = 0; k < count; ++k) {
        const auto f = static_cast<float>(frac + fracStep * k);
        delayed[k] = (line[k] * (256 - f) + line[k + 1] * f) * (1.0f / 256);
    }
}

// The channels of count frames apart, into the lines.
template <typename Sample, typename Value>
VL_SAMPLE_LOOP void ChorusLinesTake(const Sample* __restrict s, Value* __restrict left, Value* __restrict right,
                                    int count) {
    for (int k = 0; k < count; ++k) {
        left[k] = s[2 * k];
        right[k] = s[2 * k + 1];
    }
}

// Each sample of count frames minus its channel's delayed copy: 16-bit samples at rate and gain
// percent (in 0..100: every step fits 32 bits), as ChorusChannel computes them...
VL_SAMPLE_LOOP void ChorusMix(int16_t* __restrict s, const int32_t* __restrict left, const int32_t* __restrict right,
                              int count, int32_t rate, int32_t gain) {
    const auto mix = [rate, gain](int32_t x, int32_t delayed) {
        return static_cast<int16_t>(Clamp16(((x * 256 - delayed * rate / 100) * gain / 100) >> 8));
    };
    for (int k = 0; k < count; ++k) {
        s[2 * k] = mix(s[2 * k], left[k]);
        s[2 * k + 1] = mix(s[2 * k + 1], right[k]);
    }
}

// ...and float samples at rate and gain as fractions, as ChorusChannelFloat computes them.
VL_SAMPLE_LOOP void ChorusMix(float* __restrict s, const float* __restrict left, const float* __restrict right,
                              int count, float rate, float gain) {
    for (int k = 0; k < count; ++k) {
        s[2 * k] = ClampSixteenScale((s[2 * k] - left[k] * rate) * gain);
        s[2 * k + 1] = ClampSixteenScale((s[2 * k + 1] - right[k] * rate) * gain);
    }
}

// The arithmetic of the chorus's block loop: 16-bit samples in 32-bit integers (rate and gain
// in 0..100), or float samples.
struct ChorusIntegers {
    using Sample = int16_t;
    using Value = int32_t;
    int32_t rate, gain;
    static Value Tap(Value a, Value b, int32_t frac) { return a * (256 - frac) + b * frac; }
    static void Taps(const Value* line, Value* delayed, int count, int32_t frac, int32_t fracStep) {
        ChorusTaps(line, delayed, count, frac, fracStep);
    }
};

struct ChorusFloats {
    using Sample = float;
    using Value = float;
    float rate, gain;
    static Value Tap(Value a, Value b, int32_t frac) {
        const auto weight = static_cast<float>(frac);
        return (a * (256 - weight) + b * weight) * (1.0f / 256);
    }
    static void Taps(const Value* line, Value* delayed, int count, int32_t frac, int32_t fracStep) {
        ChorusTapsFloat(line, delayed, count, frac, fracStep);
    }
};

// Where one channel's sweep stands: the read position of the block's first frame in 1/256
// samples and its move a frame.
struct ChorusSweep {
    bool rising;
    int64_t pos0, slope;
    int fracStep;
    int room;  // frames before the sweep wraps or turns
};

ChorusSweep ChorusSweepAt(int w, int sw, int size, int base, int step) {
    const int half = size / 2;
    const bool rising = sw < half;
    const int t0 = rising ? sw : size - sw;
    return {rising, int64_t{w - base} * 256 - int64_t{step} * t0, rising ? 256 - step : 256 + step,
            rising ? -step : step, rising ? half - sw : size - 1 - sw};
}

// The delayed values of count frames of one channel whose sweep neither wraps nor turns. In runs
// where the fraction neither wraps nor the read passes the ring's end the index rises by one a
// frame and the fraction by fracStep: those runs are plain array arithmetic.
template <typename Arithmetic>
void ChorusDelayed(const typename Arithmetic::Value* line, typename Arithmetic::Value* delayed, int count,
                   const ChorusSweep& sweep, int ring, int step) {
    const int64_t wrap = int64_t{ring} * 256;
    for (int k = 0; k < count;) {
        int64_t pos = sweep.pos0 + sweep.slope * k;
        if (pos < 0) pos += wrap;
        const int i = static_cast<int>(pos >> 8);
        const int frac = static_cast<int>(pos & 255);
        // Frames until the fraction would leave 0..255, and until the next entry is the ring's first.
        int run = step == 0 ? count - k : (sweep.rising ? frac / step : (255 - frac) / step) + 1;
        run = std::min({run, count - k, ring - 1 - i});
        if (run > 0) {
            Arithmetic::Taps(line + i, delayed + k, run, frac, sweep.fracStep);
            k += run;
        } else {  // i is the ring's last entry: the next one is its first
            delayed[k] = Arithmetic::Tap(line[i], line[0], frac);
            ++k;
        }
    }
}

// Both channels of the chorus with a base delay of at least two samples, in blocks within which
// neither the write index nor a sweep wraps or turns and no read reaches an entry the block
// writes. Within a block a channel's read position moves by 256 - step (rising sweep) or
// 256 + step (falling) 1/256 samples a frame. The channels' write indices move together.
template <typename Arithmetic>
void ChorusBlocks(typename Arithmetic::Sample* s, uint32_t frames, typename Arithmetic::Value* const (&line)[2],
                  int& writeIndex, int (&sweepIndex)[2], int size, int base, int step, const Arithmetic& math) {
    using Value = typename Arithmetic::Value;
    constexpr int kBlock = 256;
    const int ring = size - 1;
    int w = writeIndex;
    alignas(32) Value delayed[2][kBlock];
    for (uint32_t done = 0; done < frames;) {
        const ChorusSweep sweep[2] = {ChorusSweepAt(w, sweepIndex[0], size, base, step),
                                      ChorusSweepAt(w, sweepIndex[1], size, base, step)};
        const int m = std::min({static_cast<int>(std::min<uint32_t>(kBlock, frames - done)), ring - w, base - 1,
                                sweep[0].room, sweep[1].room});
        for (int c = 0; c < 2; ++c) ChorusDelayed<Arithmetic>(line[c], delayed[c], m, sweep[c], ring, step);
        typename Arithmetic::Sample* p = s + 2 * done;
        ChorusLinesTake(p, line[0] + w, line[1] + w, m);
        ChorusMix(p, delayed[0], delayed[1], m, math.rate, math.gain);
        w += m;
        if (w >= ring) w = 0;
        for (int& sw : sweepIndex)
            if ((sw += m) >= ring) sw = 0;
        done += static_cast<uint32_t>(m);
    }
    writeIndex = w;
}

}  // namespace

void Chorus3D::Process(int bits, uint8_t* data, uint32_t length) {
    Locked hold(lock_);
    if (enable_ == 0 || rate_ == 0 || size_ == 0 || line_[0] == nullptr || line_[1] == nullptr) return;
    if (data == nullptr || (bits != 8 && bits != 16)) return;
    UseLines(false);
    const uint32_t bytes = static_cast<uint32_t>(bits / 8);
    const uint32_t frames = length / (2 * bytes);
    const bool wide = rate_ < 0 || rate_ > 100 || gain_ < 0 || gain_ > 100;
    if (bits == 16 && !wide && baseDelay_ >= 2) {
        const ChorusIntegers math{rate_, gain_};
        ForEachChunk16(data, frames * 2, [this, &math](int16_t* s, uint32_t n) {
            ChorusBlocks(s, n / 2, line_, write_[0], sweep_, size_, baseDelay_, step_, math);
        });
        write_[1] = write_[0];
        return;
    }
    for (int c = 0; c < 2; ++c) {
        uint8_t* p = data + c * bytes;
        auto run = bits == 16 ? (wide ? ChorusChannel<true, true> : ChorusChannel<true, false>)
                              : (wide ? ChorusChannel<false, true> : ChorusChannel<false, false>);
        run(p, frames, line_[c], write_[c], sweep_[c], size_, baseDelay_, step_, rate_, gain_);
    }
}

void Chorus3D::ProcessFloat(float* s, uint32_t count) {
    Locked hold(lock_);
    if (enable_ == 0 || rate_ == 0 || size_ == 0 || line_[0] == nullptr || line_[1] == nullptr) return;
    if (s == nullptr) return;
    UseLines(true);
    const ChorusFloats math{static_cast<float>(rate_) / 100, static_cast<float>(gain_) / 100};
    // The lines' storage holds floats while floatLines_ is set; changing kinds clears it.
    float* const lines[2] = {reinterpret_cast<float*>(line_[0]), reinterpret_cast<float*>(line_[1])};
    if (baseDelay_ >= 2) {
        ChorusBlocks(s, count / 2, lines, write_[0], sweep_, size_, baseDelay_, step_, math);
        write_[1] = write_[0];
        return;
    }
    for (int c = 0; c < 2; ++c)
        ChorusChannelFloat(s + c, count / 2, lines[c], write_[c], sweep_[c], size_, baseDelay_, step_, math.rate,
                           math.gain);
}

const EffectDescriptor kSurroundEffect = {
    .kind = kEffectSurround,
    .name = "surround",
    .create = MakeEffect<Surround>,
    .stage = 1,
    .stereoOnly = true,
    .enableValue = L"SurroundEnable",
    .rateValue = L"SurroundRate",
    .defaults = {.enable = 0, .delay = 0, .rate = 25},
    .presetSection = "Versolune Surround",
    .label = "Surround",
    .page = EffectPage::kSurround,
    .sliderMax = 100,
    .tickFrom = 0,
    .tickTo = 80,
    .tickStep = 20,
    .option = "--surround",
};

const EffectDescriptor kChorus3DEffect = {
    .kind = kEffectChorus3D,
    .name = "chorus",
    .create = MakeEffect<Chorus3D>,
    .stage = 0,
    .stereoOnly = true,
    .enableValue = L"3DChorusEnable",
    .rateValue = L"3DChorusRate",
    .defaults = {.enable = 0, .delay = 0, .rate = 2},
    .presetSection = "Versolune 3D Chorus",
    .label = "3D Effect",
    .page = EffectPage::kSurround,
    .sliderMax = 100,
    .tickFrom = 0,
    .tickTo = 80,
    .tickStep = 20,
    .option = "--chorus",
};

}  // namespace vl

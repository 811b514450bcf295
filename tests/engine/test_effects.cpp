// The effect chain's stages on small synthetic buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/effects/bass_boost.h"
#include "engine/effects/delay_effect.h"
#include "engine/effects/effect.h"
#include "engine/effects/effect_chain.h"
#include "engine/effects/equalizer_design.h"
#include "engine/effects/filter_equalizer.h"
#include "engine/effects/pcm_sample.h"
#include "engine/effects/spatial_effects.h"

namespace vl {
namespace {

using Samples = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

// Runs a 16-bit buffer through an effect, in chunks of `chunkBytes` to cross buffer edges.
template <typename Effect>
Samples Run16(Effect& effect, const Samples& in, size_t chunkBytes = 0) {
    Bytes bytes(in.size() * 2);
    std::memcpy(bytes.data(), in.data(), bytes.size());
    if (chunkBytes == 0) chunkBytes = bytes.size();
    for (size_t at = 0; at < bytes.size(); at += chunkBytes) {
        size_t n = std::min(chunkBytes, bytes.size() - at);
        effect.Process(16, bytes.data() + at, static_cast<uint32_t>(n));
    }
    Samples out(in.size());
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

template <typename Effect>
Bytes Run8(Effect& effect, Bytes in) {
    effect.Process(8, in.data(), static_cast<uint32_t>(in.size()));
    return in;
}

Samples Noise(size_t n, uint32_t seed) {
    Samples s(n);
    for (auto& v : s) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<int16_t>(seed >> 16);
    }
    return s;
}

EffectParams Params(int enable, int delay, int rate) {
    EffectParams p;
    p.enable = enable;
    p.delay = delay;
    p.rate = rate;
    return p;
}

// ---- Samples to float and back ----

// Each sample alike whichever loop takes it (sixteen, eight or four at a time, or one), at an odd
// address: rounded to the nearest, halves to even, saturated at both ends.
TEST(PcmSamples, FloatsAndSixteenBitSamplesConvertAlikeInEveryLoop) {
    const float pattern[] = {-40000.0f, -32768.5f, -32768.0f, -32767.5f, -2.5f, -0.5f, 0.0f, 0.5f,
                             1.5f,      2.5f,      123.25f,   32766.5f,  32767.4f, 32767.5f, 40000.0f};
    for (const uint32_t count : {1u, 3u, 4u, 8u, 15u, 16u, 17u, 37u, 64u}) {
        SCOPED_TRACE(count);
        std::vector<float> floats(count);
        for (uint32_t i = 0; i < count; ++i) floats[i] = pattern[(i * 7) % std::size(pattern)];
        Bytes bytes(2 * count + 1);
        FloatToPcm16(floats.data(), bytes.data() + 1, count);
        std::vector<float> back(count);
        Pcm16ToFloat(bytes.data() + 1, back.data(), count);
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(ReadPcm16(bytes.data() + 1 + 2 * i), FloatToPcm16(floats[i])) << floats[i];
            EXPECT_EQ(back[i], static_cast<float>(FloatToPcm16(floats[i]))) << floats[i];
        }
    }
}

// ---- Reverb and echo ----

struct ClickCase {
    int mode;
    std::vector<std::pair<int, int>> train;  // (frame, left value) of every non-zero output
};

TEST(DelayEffect, ClickGivesOneEchoOrADecayingReverbTrain) {
    const ClickCase cases[] = {
        {DelayEffect::kEcho, {{0, 10000}, {10, 2000}}},
        {DelayEffect::kReverb, {{0, 10000}, {10, 2000}, {20, 400}, {30, 80}, {40, 16}, {50, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        DelayEffect effect(c.mode);
        effect.SetParams(Params(1, 10, 20));
        ASSERT_TRUE(effect.Prepare(2, 1000));  // 10 ms = 10 frames
        Samples in(2 * 100, 0);
        in[0] = 10000;
        Samples expected(in.size(), 0);
        for (auto [frame, value] : c.train) expected[2 * frame] = static_cast<int16_t>(value);
        // Chunks of three samples split frames: the line must carry on across buffers.
        EXPECT_EQ(Run16(effect, in, 6), expected);
    }
}

TEST(DelayEffect, LineLengthSetsTheDelayOnTheSameChannel) {
    struct Row {
        int channels, rate, delay, length;
    };
    const Row rows[] = {
        {2, 44100, 100, 8821},
        {1, 44100, 100, 4411},
        {1, 22050, 30, 658},  // 661 samples is odd: 656 + 1
        {1, 1000, 35, 34},    // 35 -> 33
        {1, 1000, 17, 18},    // already 16 + 1
        {2, 1000, 35, 71},    // stereo stays exact
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.channels << " ch " << r.rate << " Hz " << r.delay << " ms");
        DelayEffect echo(DelayEffect::kEcho);
        echo.SetParams(Params(1, r.delay, 50));
        ASSERT_TRUE(echo.Prepare(r.channels, r.rate));
        ASSERT_EQ(echo.LineLength(), r.length);
        Samples in(static_cast<size_t>(r.length) + 50, 0);
        in[1] = 8000;
        Samples out = Run16(echo, in);
        for (size_t i = 0; i < out.size(); ++i) {
            const int want = i == 1 ? 8000 : (i == static_cast<size_t>(r.length) ? 4000 : 0);
            ASSERT_EQ(out[i], want) << "sample " << i;
        }
    }
}

TEST(DelayEffect, MatchesThePlainFormulaAcrossLineWraps) {
    struct Row {
        int mode, channels, rate;
    };
    const Row rows[] = {{DelayEffect::kEcho, 2, 32}, {DelayEffect::kReverb, 2, 32}, {DelayEffect::kReverb, 1, -90},
                        {DelayEffect::kEcho, 1, 70000}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << " " << r.channels << " ch " << r.rate << " %");
        DelayEffect effect(r.mode);
        effect.SetParams(Params(1, 30, r.rate));
        ASSERT_TRUE(effect.Prepare(r.channels, 1100));  // 33 frames: lines of 67 and 34 entries
        const int length = effect.LineLength();
        const Samples in = Noise(3000, 9);
        std::vector<int32_t> line(static_cast<size_t>(length), 0);
        Samples want(in.size());
        int w = 0, rd = 1;
        for (size_t k = 0; k < in.size(); ++k) {
            const int32_t x = in[k];
            if (r.mode == DelayEffect::kEcho) line[static_cast<size_t>(w)] = x, w = (w + 1) % length;
            const int64_t y = std::clamp<int64_t>(x + int64_t{r.rate} * line[static_cast<size_t>(rd)] / 100, -32768, 32767);
            rd = (rd + 1) % length;
            if (r.mode == DelayEffect::kReverb) line[static_cast<size_t>(w)] = static_cast<int32_t>(y), w = (w + 1) % length;
            want[k] = static_cast<int16_t>(y);
        }
        EXPECT_EQ(Run16(effect, in, 2 * 77), want);
    }
}

TEST(DelayEffect, InactiveSettingsAllocateNothingAndPassSamples) {
    const EffectParams rows[] = {Params(1, 0, 20), Params(1, 100, 0), Params(0, 100, 20)};
    const Samples in = Noise(400, 7);
    for (int mode : {DelayEffect::kReverb, DelayEffect::kEcho}) {
        for (const auto& p : rows) {
            SCOPED_TRACE(testing::Message() << mode << ": " << p.enable << "/" << p.delay << "/" << p.rate);
            DelayEffect effect(mode);
            effect.SetParams(p);
            EXPECT_TRUE(effect.Prepare(2, 44100));
            EXPECT_EQ(effect.LineLength(), 0);
            EXPECT_EQ(Run16(effect, in), in);
        }
    }
}

TEST(DelayEffect, LineFollowsTheRunAndTheEnableSwitch) {
    DelayEffect reverb(DelayEffect::kReverb);
    reverb.SetParams(Params(1, 100, 20));
    EXPECT_EQ(reverb.LineLength(), 0);  // enabled while stopped: nothing until a run starts
    reverb.Prepare(2, 8000);
    EXPECT_EQ(reverb.LineLength(), 1601);
    reverb.SetParams(Params(0, 100, 20));
    EXPECT_EQ(reverb.LineLength(), 0);
    reverb.SetParams(Params(1, 50, 20));  // live change rebuilds for the run's format
    EXPECT_EQ(reverb.LineLength(), 801);
    reverb.Release();
    EXPECT_EQ(reverb.LineLength(), 0);
    const Samples in = Noise(100, 3);
    EXPECT_EQ(Run16(reverb, in), in);
}

TEST(DelayEffect, ClearLineDropsTheTail) {
    DelayEffect echo(DelayEffect::kEcho);
    echo.SetParams(Params(1, 10, 20));
    echo.Prepare(1, 1000);
    Samples click(10, 0);
    click[0] = 10000;
    Run16(echo, click);
    echo.ClearLine();
    EXPECT_EQ(Run16(echo, Samples(20, 0)), Samples(20, 0));
}

TEST(DelayEffect, HostileSizesAreRefused) {
    struct Row {
        int channels, rate, delay;
    };
    const Row rows[] = {{2, 192000, INT_MAX}, {INT_MAX, 44100, 1000}, {2, 44100, -100}, {-2, 44100, 100}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.channels << " " << r.rate << " " << r.delay);
        DelayEffect echo(DelayEffect::kEcho);
        echo.SetParams(Params(1, r.delay, 20));
        EXPECT_FALSE(echo.Prepare(r.channels, r.rate));
        EXPECT_EQ(echo.LineLength(), 0);
        const Samples in = Noise(64, 11);
        EXPECT_EQ(Run16(echo, in), in);
    }
}

TEST(DelayEffect, HugeRateClampsInsteadOfWrapping) {
    DelayEffect echo(DelayEffect::kEcho);
    echo.SetParams(Params(1, 1, INT_MAX));
    echo.Prepare(1, 1000);  // one sample of delay
    EXPECT_EQ(Run16(echo, Samples{1000, 0, -1000, 0}), (Samples{1000, 32767, -1000, -32768}));
}

// ---- Surround and 3D chorus ----

TEST(SpatialGain, SharedLoudnessCompensation) {
    const std::pair<int, int> rows[] = {{0, 100}, {20, 92}, {50, 81}, {100, 66}};
    for (auto [rate, gain] : rows) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(SpatialGain(rate), gain);
        Surround surround;
        surround.SetParams(Params(1, 0, rate));
        EXPECT_EQ(surround.OutputGain(), gain);
        Chorus3D chorus;
        chorus.SetParams(Params(1, 0, rate));
        EXPECT_EQ(chorus.OutputGain(), gain);
    }
    EXPECT_EQ(SpatialGain(INT_MIN), INT_MAX);
}

TEST(Surround, MixesTheChannelDifference) {
    struct Row {
        int rateIn, rateStored;
        int16_t l, r, outL, outR;
    };
    const Row rows[] = {
        {20, 20, 1000, 1000, 920, 920},       // L = R: only the gain
        {150, 100, 1000, 1000, 660, 660},     // rate stored as 100
        {100, 100, 1000, 0, 1320, -660},
        {20, 20, 1000, -1000, 1288, -1288},
        {20, 20, 7, 0, 7, 0},                 // divisions truncate toward zero
        {20, 20, -7, 0, -7, 0},
        {50, 50, 30000, -30000, 32767, -32768},
        {0, 0, 1000, 0, 1000, 0},             // rate 0: off
        {-5, 0, 1000, 0, 1000, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "rate " << r.rateIn << " L " << r.l << " R " << r.r);
        Surround surround;
        surround.SetParams(Params(1, 123, r.rateIn));
        EffectParams got = Params(9, 9, 9);
        surround.GetParams(got);
        EXPECT_EQ(got.enable, 1);
        EXPECT_EQ(got.delay, 0);
        EXPECT_EQ(got.rate, r.rateStored);
        EXPECT_EQ(Run16(surround, Samples{r.l, r.r, r.l, r.r}), (Samples{r.outL, r.outR, r.outL, r.outR}));
    }
}

TEST(Surround, MatchesThePlainFormulaAcrossChunksAndBuffers) {
    for (int rate : {1, 37, 100}) {
        SCOPED_TRACE(rate);
        Surround surround;
        surround.SetParams(Params(1, 0, rate));
        const Samples in = Noise(2 * 3000, 13);
        Samples expected(in.size());
        const int gain = SpatialGain(rate);
        for (size_t f = 0; f < in.size(); f += 2) {
            const int l = in[f], r = in[f + 1];
            expected[f] = static_cast<int16_t>(std::clamp(gain * (l + (l - r) * rate / 100) / 100, -32768, 32767));
            expected[f + 1] = static_cast<int16_t>(std::clamp(gain * (r + (r - l) * rate / 100) / 100, -32768, 32767));
        }
        // Buffers of 777 frames: the 512-frame chunks inside them end at every offset.
        EXPECT_EQ(Run16(surround, in, 4 * 777), expected);
    }
}

TEST(Chorus3D, ConstantSignalCancelsOnceTheLineHoldsIt) {
    Chorus3D chorus;
    chorus.SetParams(Params(1, 0, 100));
    chorus.Prepare(44100);
    const size_t frames = 44100 * 20 / 1000;
    Samples in(2 * frames, 10000);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass follows a seek
        SCOPED_TRACE(pass);
        Samples out = Run16(chorus, in, 2 * 100);
        // Before the delayed copy arrives the signal passes at the output gain.
        EXPECT_EQ(out[0], 6600);
        EXPECT_EQ(out[1], 6600);
        // Left: 6 ms; right starts half a sweep later, about 2 ms more.
        for (size_t f = 264 + 2; f < frames; ++f) ASSERT_EQ(out[2 * f], 0) << "left frame " << f;
        for (size_t f = 264 + 86 + 2; f < frames; ++f) ASSERT_EQ(out[2 * f + 1], 0) << "right frame " << f;
        EXPECT_NE(out[2 * 300 + 1], 0);
        chorus.Reset();
    }
}

TEST(Chorus3D, PassesSamplesWhenOffOrUnprepared) {
    const Samples in = Noise(200, 5);
    EffectParams got = Params(0, 77, 0);
    {
        Chorus3D chorus;
        chorus.SetParams(Params(1, 10, 0));
        chorus.Prepare(44100);
        EXPECT_EQ(Run16(chorus, in), in);
        chorus.GetParams(got);
        EXPECT_EQ(got.enable, 1);
        EXPECT_EQ(got.delay, 77);  // the caller's delay is kept
    }
    for (int rate : {0, 4, -1}) {
        SCOPED_TRACE(rate);
        Chorus3D chorus;
        chorus.SetParams(Params(1, 0, 50));
        chorus.Prepare(rate);
        EXPECT_EQ(Run16(chorus, in), in);
    }
    Chorus3D released;
    released.SetParams(Params(1, 0, 50));
    released.Prepare(44100);
    released.Release();
    EXPECT_EQ(Run16(released, in), in);
}

// The per-sample formula, one sample at a time: the effect's block loops must give the same
// samples across sweep turns, line wraps and buffer edges.
Samples PlainChorus(const Samples& in, int size, int rate) {
    const int ring = size - 1, half = size / 2, base = size * 6 / 1000;
    const int gain = SpatialGain(rate);
    std::vector<std::vector<int32_t>> line(2, std::vector<int32_t>(static_cast<size_t>(size), 0));
    int write[2] = {0, 0}, sweep[2] = {0, half};
    Samples out(in.size());
    for (size_t k = 0; k < in.size(); ++k) {
        const int c = static_cast<int>(k % 2);
        const int32_t x = in[k];
        const int t = sweep[c] < half ? sweep[c] : size - sweep[c];
        int64_t pos = int64_t{write[c] - base} * 256 - t;
        if (pos < 0) pos += int64_t{ring} * 256;
        const int i = static_cast<int>(pos >> 8), frac = static_cast<int>(pos & 255);
        const int j = i + 1 == ring ? 0 : i + 1;
        const int32_t delayed = line[c][i] * (256 - frac) + line[c][j] * frac;
        line[c][write[c]] = x;
        write[c] = write[c] + 1 == ring ? 0 : write[c] + 1;
        sweep[c] = sweep[c] + 1 == ring ? 0 : sweep[c] + 1;
        const int32_t v = ((x * 256 - delayed * rate / 100) * gain / 100) >> 8;
        out[k] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
    return out;
}

TEST(Chorus3D, MatchesThePlainFormulaAcrossSweepsAndBuffers) {
    for (int rate : {2, 50, 100}) {
        SCOPED_TRACE(rate);
        Chorus3D chorus;
        chorus.SetParams(Params(1, 0, rate));
        chorus.Prepare(2000);  // a sweep of 1999 frames, a base delay of 12
        const Samples in = Noise(2 * 5000, 11);
        EXPECT_EQ(Run16(chorus, in, 4 * 333), PlainChorus(in, 2000, rate));
    }
}

TEST(Chorus3D, ExtremeRateSaturates) {
    Chorus3D chorus;
    chorus.SetParams(Params(1, 0, INT_MIN));
    chorus.Prepare(8000);
    Samples out = Run16(chorus, Samples{100, -100, 0, 0});
    EXPECT_EQ(out, (Samples{32767, -32768, 0, 0}));
}

// ---- Bass boost ----

TEST(BassBoost, LevelIsClampedAndSetsTheOutputGain) {
    const std::tuple<int, int, int> rows[] = {{25, 20, 39}, {20, 20, 39}, {10, 10, 63}, {0, 0, 100}, {-3, 0, 100}};
    for (auto [in, stored, gain] : rows) {
        SCOPED_TRACE(in);
        BassBoost boost;
        boost.SetLevel(in);
        EXPECT_EQ(boost.GetLevel(), stored);
        EXPECT_EQ(boost.OutputGain(), gain);
    }
}

TEST(BassBoost, ShelfLiftsLowsAndLeavesHighsAtTheOutputGain) {
    // Low shelf: DC gain A^2 = 10^(20/40), Nyquist gain 1; then the 39 % output gain.
    struct Row {
        const char* name;
        int16_t a, b;  // alternating input pattern
        int expectA;
    };
    const Row rows[] = {{"dc", 1000, 1000, 1233}, {"nyquist", 1000, -1000, 390}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        BassBoost boost;
        boost.SetLevel(20);
        boost.Prepare(1, 44100);
        Samples in(44100);
        for (size_t i = 0; i < in.size(); ++i) in[i] = i % 2 ? r.b : r.a;
        Samples out = Run16(boost, in, 1024);
        EXPECT_NEAR(out[out.size() - 2], r.expectA, 3);
    }
}

TEST(BassBoost, ChannelsAreFilteredIndependently) {
    const Samples left = Noise(2000, 1), right = Noise(2000, 2);
    auto mono = [](const Samples& s) {
        BassBoost b;
        b.SetLevel(15);
        b.Prepare(1, 22050);
        return Run16(b, s);
    };
    BassBoost stereo;
    stereo.SetLevel(15);
    stereo.Prepare(2, 22050);
    Samples both(4000);
    for (size_t i = 0; i < 2000; ++i) {
        both[2 * i] = left[i];
        both[2 * i + 1] = right[i];
    }
    const Samples out = Run16(stereo, both, 4 * 167);  // history carries across buffers
    const Samples l = mono(left), r = mono(right);
    for (size_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(out[2 * i], l[i]) << i;
        ASSERT_EQ(out[2 * i + 1], r[i]) << i;
    }
    EXPECT_NE(l, left);
}

TEST(BassBoost, OffOrReleasedLeavesSamplesAndClearHistoryRestarts) {
    const Samples in = Noise(500, 9);
    BassBoost off;
    off.Prepare(2, 44100);
    EXPECT_EQ(Run16(off, in), in);

    BassBoost released;
    released.SetLevel(20);
    released.Prepare(2, 44100);
    released.Release();
    EXPECT_EQ(Run16(released, in), in);

    BassBoost fresh, used;
    for (BassBoost* b : {&fresh, &used}) {
        b->SetLevel(12);
        b->Prepare(2, 48000);
    }
    Run16(used, Noise(300, 4));
    used.ClearHistory();
    EXPECT_EQ(Run16(used, in), Run16(fresh, in));
}

// The filter one sample at a time in Q30, as the level's coefficients give it; the effect's
// chunked passes must give the same samples.
Samples PlainBass(const Samples& in, int channels, int sampleRate, int level) {
    constexpr double kQ30 = 1073741824.0;
    const double A = std::exp(level * std::log(10.0) * 0.0125);
    const double w0 = 879.64594300492 / sampleRate, cs = std::cos(w0), sn = std::sin(w0);
    const double beta = std::sqrt((A * A + 1) / 3 - (A - 1) * (A - 1));
    const double a0 = (A + 1) + (A - 1) * cs + beta * sn;
    const auto q30 = [&](double v) { return static_cast<int64_t>(v / a0 * kQ30); };
    const int64_t b0 = q30(A * ((A + 1) - (A - 1) * cs + beta * sn)), b1 = q30(2 * A * ((A - 1) - (A + 1) * cs));
    const int64_t b2 = q30(A * ((A + 1) - (A - 1) * cs - beta * sn)), a1 = q30(-2 * ((A - 1) + (A + 1) * cs));
    const int64_t a2 = q30((A + 1) + (A - 1) * cs - beta * sn);
    const int gain = static_cast<int>(std::pow(10.0, level * -0.02) * 100);
    int32_t x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
    Samples out(in.size());
    for (size_t k = 0; k < in.size(); ++k) {
        const size_t c = k % static_cast<size_t>(channels);
        const int32_t x = in[k] * 16384;
        const uint64_t acc = static_cast<uint64_t>(b0 * x) + static_cast<uint64_t>(b1 * x1[c]) +
                             static_cast<uint64_t>(b2 * x2[c]) - static_cast<uint64_t>(a1 * y1[c]) -
                             static_cast<uint64_t>(a2 * y2[c]);
        const auto y = static_cast<int32_t>(static_cast<int64_t>(acc) >> 30);
        x2[c] = x1[c];
        x1[c] = x;
        y2[c] = y1[c];
        y1[c] = y;
        out[k] = static_cast<int16_t>(std::clamp((y >> 14) * gain / 100, -32768, 32767));
    }
    return out;
}

TEST(BassBoost, MatchesThePlainFormulaAcrossChunksAndBuffers) {
    // 8 Hz gives coefficients beyond 32 bits, which take the plain loop.
    const struct {
        int channels, sampleRate, level;
    } rows[] = {{2, 44100, 10}, {2, 48000, 20}, {1, 22050, 1}, {2, 8000, 20}, {1, 8, 20}, {2, 8, 7}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.channels << " channels, " << r.sampleRate << " Hz, level " << r.level);
        BassBoost boost;
        boost.SetLevel(r.level);
        boost.Prepare(r.channels, r.sampleRate);
        Samples in = Noise(6000, 21);
        in[10] = -32768;  // full scale both ways
        in[11] = 32767;
        // Buffers of 1111 frames cross the effect's own chunks at other places each time.
        EXPECT_EQ(Run16(boost, in, 2 * static_cast<size_t>(r.channels) * 1111),
                  PlainBass(in, r.channels, r.sampleRate, r.level));
    }
}

// ---- 8-bit samples, around 128 ----

TEST(Effects8Bit, SilenceStaysAt128AndSignalsScaleAroundIt) {
    const Bytes silence(400, 128);
    DelayEffect echo(DelayEffect::kEcho), reverb(DelayEffect::kReverb);
    for (DelayEffect* e : {&echo, &reverb}) {
        e->SetParams(Params(1, 10, 30));
        e->Prepare(2, 1000);
    }
    Surround surround;
    surround.SetParams(Params(1, 0, 20));
    Chorus3D chorus;
    chorus.SetParams(Params(1, 0, 100));
    chorus.Prepare(8000);
    BassBoost boost;
    boost.SetLevel(20);
    boost.Prepare(2, 8000);
    EXPECT_EQ(Run8(echo, silence), silence);
    EXPECT_EQ(Run8(reverb, silence), silence);
    EXPECT_EQ(Run8(surround, silence), silence);
    EXPECT_EQ(Run8(chorus, silence), silence);
    EXPECT_EQ(Run8(boost, silence), silence);

    // One click of +100 echoes at 30 % of it after 10 frames.
    Bytes click(40, 128);
    click[0] = 228;
    Bytes want = click;
    want[20] = 128 + 30;
    EXPECT_EQ(Run8(echo, click), want);

    // L = R = +100 at the surround's 92 %.
    EXPECT_EQ(Run8(surround, Bytes{228, 228, 28, 28}), (Bytes{220, 220, 36, 36}));

    // A mono 8-bit source is filtered around 128: DC rises by A^2 * 39 %.
    BassBoost mono;
    mono.SetLevel(20);
    mono.Prepare(1, 8000);
    Bytes dc(8000, 168);
    EXPECT_NEAR(Run8(mono, dc).back(), 128 + 49, 1);
}

// Every row of the effect table names everything the chain, the settings, the presets, the
// sheet and versolune-play take from it, and no two rows share a kind, a name or a place.
// ---- Filter equalizer (inputs without their own) ----

EqualizerParams Sliders(int preamp, std::initializer_list<std::pair<int, int>> bands) {
    EqualizerParams eq = DefaultEqualizer();
    eq.enable = 1;
    eq.preamp = preamp;
    for (auto [band, step] : bands) eq.band[band] = step;
    return eq;
}

Samples Sine(int channels, size_t frames, double frequency, double amplitude, int rate = 44100) {
    Samples s(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * frequency * i / rate + c)));
    return s;
}

TEST(FilterEqualizer, LeavesSamplesUntouchedWhenItHasNothingToDo) {
    const Samples in = Noise(8000, 7);
    struct Row {
        const char* name;
        EqualizerParams eq;
    } rows[] = {
        {"off", DefaultEqualizer()},
        {"on at 0 dB", Sliders(31, {})},
        {"off with bands set", [] { EqualizerParams e = Sliders(10, {{3, 0}}); e.enable = 0; return e; }()},
    };
    for (const Row& row : rows) {
        FilterEqualizer eq;
        eq.SetParams(row.eq);
        ASSERT_TRUE(eq.Prepare(2, 44100));
        EXPECT_EQ(Run16(eq, in, 1000), in) << row.name;
    }
    // Back at 0 dB after a change: once the filters have settled, untouched again.
    FilterEqualizer eq;
    eq.SetParams(Sliders(20, {{2, 50}}));
    ASSERT_TRUE(eq.Prepare(2, 44100));
    Run16(eq, Noise(20000, 3));
    eq.SetParams(Sliders(31, {}));
    Run16(eq, Noise(2 * 44100, 4));  // the glide and the settling, within a second
    EXPECT_EQ(Run16(eq, in), in);
}

TEST(FilterEqualizer, BuffersEndingInsideFramesGiveTheSameSound) {
    // Every arithmetic the processor has: fused multiply-add in sixteen- and eight-float vectors,
    // which give the same samples, and separate roundings.
    struct Arithmetic {
        const char* name;
        bool fused, wide;
    } arithmetics[] = {{"fused, wide vectors", true, true}, {"fused", true, false}, {"separate", false, false}};
    for (int channels : {1, 2, 3, 6}) {
        Samples fusedWhole;
        for (const Arithmetic& arithmetic : arithmetics) {
            SCOPED_TRACE(arithmetic.name);
            const Samples in = Noise(12000 * channels, 11);
            // Three bands and the preamp, then a glide to four bands without it that ends within
            // the second half.
            auto run = [&](size_t chunkBytes) {
                FilterEqualizer eq;
                eq.UseFusedArithmetic(arithmetic.fused);
                eq.UseWideVectors(arithmetic.wide);
                eq.SetParams(Sliders(40, {{0, 10}, {4, 50}, {9, 5}}));
                EXPECT_TRUE(eq.Prepare(channels, 48000));
                const size_t half = in.size() / 2;
                Samples out = Run16(eq, Samples(in.begin(), in.begin() + half), chunkBytes);
                eq.SetParams(Sliders(31, {{0, 10}, {4, 50}, {6, 20}, {9, 5}}));
                const Samples rest = Run16(eq, Samples(in.begin() + half, in.end()), chunkBytes);
                out.insert(out.end(), rest.begin(), rest.end());
                return out;
            };
            const Samples whole = run(0);
            EXPECT_NE(whole, in) << channels;
            EXPECT_EQ(run(6), whole) << channels;      // 3 samples per call
            EXPECT_EQ(run(1002), whole) << channels;  // 501 samples per call
            if (arithmetic.fused && fusedWhole.empty()) fusedWhole = whole;
            if (arithmetic.fused) {
                EXPECT_EQ(whole, fusedWhole) << channels;
            }
        }
    }
    // Channels stay apart: a silent channel stays silent.
    Samples left = Sine(2, 4000, 1000, 8000);
    for (size_t i = 1; i < left.size(); i += 2) left[i] = 0;
    FilterEqualizer eq;
    eq.SetParams(Sliders(20, {{1, 0}}));
    ASSERT_TRUE(eq.Prepare(2, 44100));
    const Samples out = Run16(eq, left, 998);
    for (size_t i = 1; i < out.size(); i += 2) ASSERT_EQ(out[i], 0) << i;
}

// A slider moved while a tone plays: the new level is there within 50 ms, without a click.
TEST(FilterEqualizer, SliderChangeGlidesToTheNewLevelWithinFiftyMs) {
    constexpr int kRate = 44100;
    const double f = EqualizerBandCentreHz(1, kRate);
    constexpr double kAmplitude = 3000;
    struct Row {
        const char* name;
        EqualizerParams from, to;
        double toDb;
    } rows[] = {
        {"band down", Sliders(31, {{1, 12}}), Sliders(31, {{1, 50}}), SubbandEqualizerLevelDb(Sliders(31, {{1, 50}}), 1)},
        {"band up, held at +18 dB", Sliders(31, {{1, 50}}), Sliders(31, {{1, 0}}), 18.0},
        {"preamp down", Sliders(31, {}), Sliders(63, {}), -20.0},
        {"switched on", DefaultEqualizer(), Sliders(31, {{1, 5}}), SubbandEqualizerLevelDb(Sliders(31, {{1, 5}}), 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FilterEqualizer eq;
        eq.SetParams(row.from);
        ASSERT_TRUE(eq.Prepare(2, kRate));
        const size_t changeAt = kRate / 5;  // frames
        const Samples in = Sine(2, kRate / 2, f, kAmplitude);
        Bytes bytes(in.size() * 2);
        std::memcpy(bytes.data(), in.data(), bytes.size());
        // 10 ms buffers, the change before the one at changeAt.
        const size_t step = kRate / 100 * 4;
        for (size_t at = 0; at < bytes.size(); at += step) {
            if (at == changeAt * 4) eq.SetParams(row.to);
            eq.Process(16, bytes.data() + at, static_cast<uint32_t>(std::min(step, bytes.size() - at)));
        }
        Samples out(in.size());
        std::memcpy(out.data(), bytes.data(), bytes.size());
        // The level 50 ms after the change, over 10 ms, against the tone's.
        const size_t from = changeAt + kRate / 20, to = from + kRate / 100;
        double e = 0, e0 = 0;
        for (size_t i = from; i < to; ++i) {
            e += double(out[2 * i]) * out[2 * i];
            e0 += double(in[2 * i]) * in[2 * i];
        }
        EXPECT_NEAR(10 * std::log10(e / e0), row.toDb, 0.5);
        // A click bends the wave sharper than the louder of the two tones ever does (its second
        // difference), with room for rounding.
        const double louder = std::max({0.0, SubbandEqualizerLevelDb(row.from, 1) * row.from.enable, row.toDb});
        const double w = 2 * M_PI * f / kRate;
        const double sharpest = w * w * kAmplitude * std::pow(10, louder / 20) * 1.05 + 4;
        double bend = 0;
        for (size_t i = changeAt - 100; i < changeAt + kRate / 10; ++i)
            bend = std::max(bend, std::abs(double(out[2 * (i + 1)]) - 2.0 * out[2 * i] + out[2 * (i - 1)]));
        EXPECT_LE(bend, sharpest);
    }
}

TEST(FilterEqualizer, EightBitSamplesScaleAroundTheMiddle) {
    FilterEqualizer eq;
    eq.SetParams(Sliders(63, {}));  // -20 dB
    ASSERT_TRUE(eq.Prepare(1, 8000));
    const Bytes out = Run8(eq, Bytes{128, 228, 28, 128});
    EXPECT_EQ(out, (Bytes{128, 138, 118, 128}));
}

TEST(EffectTable, EveryRowIsComplete) {
    std::set<int> kinds, stages;
    std::set<std::string> names, sections, options;
    std::set<std::wstring> values;
    for (const EffectDescriptor* e : kEffects) {
        SCOPED_TRACE(e->name);
        EXPECT_TRUE(e->kind >= 0 && e->kind < kEffectKinds);
        EXPECT_TRUE(kinds.insert(e->kind).second);
        EXPECT_TRUE(stages.insert(e->stage).second);
        EXPECT_TRUE(names.insert(e->name).second && *e->name);
        ASSERT_NE(e->create, nullptr);
        std::unique_ptr<Effect> effect = e->create();
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(e->rateValue, nullptr);
        for (const wchar_t* value : {e->enableValue, e->rateValue, e->delayValue})
            if (value) {
                EXPECT_TRUE(values.insert(value).second && *value);
            }
        // A delay comes with a switch: versolune-play's E,DELAY,RATE.
        if (e->delayValue) {
            EXPECT_NE(e->enableValue, nullptr);
        }
        EXPECT_TRUE(sections.insert(e->presetSection).second && *e->presetSection);
        EXPECT_TRUE(*e->label);
        EXPECT_GT(e->sliderMax, 0);
        EXPECT_GT(e->tickStep, 0);
        EXPECT_TRUE(e->tickFrom >= 0 && e->tickFrom <= e->tickTo && e->tickTo <= e->sliderMax);
        EXPECT_EQ(std::string(e->option).rfind("--", 0), 0u);
        EXPECT_TRUE(options.insert(e->option).second);
        // The defaults go in and come back out.
        effect->SetParams(e->defaults);
        EffectParams back = e->defaults;
        effect->GetParams(back);
        EXPECT_EQ(back.rate, e->defaults.rate);
        EXPECT_EQ(back.enable, e->defaults.enable);
        if (e->delayValue) {
            EXPECT_EQ(back.delay, e->defaults.delay);
        }
    }
    EXPECT_EQ(static_cast<int>(kinds.size()), kEffectKinds);
}


// ---- The chain at 16 bits ----

// The chain runs 16-bit buffers through every effect in float, rounded once at the end: the sound
// of each effect's own 16-bit loops within their rounding, whatever the buffers' sizes (the
// vector loops take frames in groups, a buffer of an odd number of frames leaves one over).
TEST(EffectChain, SixteenBitBuffersInFloatSoundAsTheEffectsOwnLoops) {
    struct Row {
        const char* name;
        int kind;
        EffectParams params;
        int channels, sampleRate;
    };
    const Row rows[] = {
        {"reverb", kEffectReverb, Params(1, 2, 40), 2, 44100},
        {"echo", kEffectEcho, Params(1, 3, 60), 2, 44100},
        {"echo on a line of one entry", kEffectEcho, Params(1, 50, 40), 1, 8},
        {"reverb on a line of one entry", kEffectReverb, Params(1, 50, 40), 1, 8},
        {"surround", kEffectSurround, Params(1, 0, 60), 2, 44100},
        {"chorus", kEffectChorus3D, Params(1, 0, 50), 2, 44100},
        {"chorus at a base delay of one sample", kEffectChorus3D, Params(1, 0, 50), 2, 200},
        {"bass boost", kEffectBassBoost, LevelParams(12), 2, 44100},
        {"bass boost at its top level", kEffectBassBoost, LevelParams(20), 2, 48000},
        {"bass boost, mono", kEffectBassBoost, LevelParams(12), 1, 22050},
    };
    Samples in = Noise(24000, 5);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(in[i] / 3);  // clips rarely
    in[100] = -32768;  // and full scale both ways
    in[101] = 32767;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Effect> effect = FindEffect(row.kind)->create();
        effect->SetParams(row.params);
        effect->Prepare(row.channels, row.sampleRate);
        const Samples expected = Run16(*effect, in);

        EffectChain chain;
        chain.SetParams(row.kind, row.params);
        chain.Prepare(row.channels, row.sampleRate);
        Bytes bytes(in.size() * 2);
        std::memcpy(bytes.data(), in.data(), bytes.size());
        const size_t buffer = 2 * static_cast<size_t>(row.channels) * 1111;
        for (size_t at = 0; at < bytes.size(); at += buffer)
            chain.Process(16, row.channels, bytes.data() + at, static_cast<uint32_t>(std::min(buffer, bytes.size() - at)));
        Samples out(in.size());
        std::memcpy(out.data(), bytes.data(), bytes.size());
        EXPECT_NE(out, in);
        size_t differ = 0;
        for (size_t i = 0; i < in.size(); ++i)
            if (std::abs(out[i] - expected[i]) > 2) ++differ;
        EXPECT_EQ(differ, 0u);
    }
}

// ---- 24- and 32-bit samples ----

// Wide samples from 16-bit ones: the 16-bit value on top, `low` below it.
Bytes Widen(const Samples& in, int bits, uint32_t low) {
    const size_t bytes = static_cast<size_t>(bits / 8);
    Bytes out(in.size() * bytes);
    for (size_t i = 0; i < in.size(); ++i) {
        const uint32_t v = (static_cast<uint32_t>(static_cast<int32_t>(in[i])) << (bits - 16)) | low;
        for (size_t k = 0; k < bytes; ++k) out[i * bytes + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    return out;
}

// Samples of `bits` bits, packed little-endian.
Bytes Pack(const std::vector<int32_t>& in, int bits) {
    const size_t bytes = static_cast<size_t>(bits / 8);
    Bytes out(in.size() * bytes);
    for (size_t i = 0; i < in.size(); ++i)
        for (size_t k = 0; k < bytes; ++k) out[i * bytes + k] = static_cast<uint8_t>(static_cast<uint32_t>(in[i]) >> (8 * k));
    return out;
}

int32_t WideAt(const Bytes& b, int bits, size_t i) {
    const size_t bytes = static_cast<size_t>(bits / 8);
    uint32_t v = 0;
    for (size_t k = 0; k < bytes; ++k) v |= static_cast<uint32_t>(b[i * bytes + k]) << (8 * k + 32 - bits);
    return static_cast<int32_t>(v) >> (32 - bits);
}

// Every effect acts on 24- and 32-bit sources as it does on 16-bit ones (the same sound, the
// bits below 16 kept), and a chain with nothing on leaves wide samples exactly as they were.
// A signal at -110 dBFS, below the 16-bit floor, comes out as the 16-bit sound of its louder
// twin scaled down to it: the effect worked on the whole sample.
TEST(WideSamples, EveryEffectActsAsAtSixteenBits) {
    struct Row {
        const char* name;
        int kind;  // -1: the equalizer
        EffectParams params;
    };
    const Row rows[] = {
        {"nothing on", -1, {}},
        {"reverb", kEffectReverb, Params(1, 2, 40)},
        {"echo", kEffectEcho, Params(1, 2, 40)},
        {"surround", kEffectSurround, Params(1, 0, 60)},
        {"chorus", kEffectChorus3D, Params(1, 0, 50)},
        {"bass boost", kEffectBassBoost, LevelParams(12)},
        {"equalizer", -1, Params(1, 0, 0)},
    };
    const Samples in = Noise(6000, 11);
    for (const Row& row : rows) {
        for (int bits : {24, 32}) {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(bits) + " bits");
            const bool equalizer = row.kind < 0 && row.params.enable;
            auto chainOf = [&] {
                auto chain = std::make_unique<EffectChain>();
                if (row.kind >= 0) chain->SetParams(row.kind, row.params);
                if (equalizer) chain->SetEqualizer(Sliders(35, {{0, 20}, {6, 45}}));
                chain->Prepare(2, 44100);
                return chain;
            };
            auto narrow = chainOf();
            Bytes sixteen(in.size() * 2);
            std::memcpy(sixteen.data(), in.data(), sixteen.size());
            if (equalizer) narrow->Equalize(sixteen.data(), static_cast<uint32_t>(sixteen.size()), 16);
            narrow->Process(16, 2, sixteen.data(), static_cast<uint32_t>(sixteen.size()));
            Samples expected(in.size());
            std::memcpy(expected.data(), sixteen.data(), sixteen.size());

            const uint32_t low = bits == 24 ? 0x5A : 0x5A3C;
            auto wide = chainOf();
            Bytes out = Widen(in, bits, low);
            EXPECT_EQ(wide->Untouched(2), row.params.enable == 0);
            if (equalizer) wide->Equalize(out.data(), static_cast<uint32_t>(out.size()), bits);
            wide->Process(bits, 2, out.data(), static_cast<uint32_t>(out.size()));
            if (row.params.enable == 0) {
                EXPECT_TRUE(out == Widen(in, bits, low));
                continue;
            }
            // The 16-bit loops drop the fractions of their products, up to about two steps in
            // all; the whole sample keeps them.
            size_t differ = 0;
            for (size_t i = 0; i < in.size(); ++i) {
                const double got = WideAt(out, bits, i) / std::ldexp(1.0, bits - 16);
                if (std::abs(got - expected[i]) > 2.5) ++differ;
            }
            EXPECT_EQ(differ, 0u);

            // The louder twin at -12 dBFS clips nowhere, so the effects act on it as on any level.
            Samples twin(in.size());
            for (size_t i = 0; i < in.size(); ++i) twin[i] = static_cast<int16_t>(in[i] / 4);
            Bytes twinOut(twin.size() * 2);
            std::memcpy(twinOut.data(), twin.data(), twinOut.size());
            auto twinChain = chainOf();
            if (equalizer) twinChain->Equalize(twinOut.data(), static_cast<uint32_t>(twinOut.size()), 16);
            twinChain->Process(16, 2, twinOut.data(), static_cast<uint32_t>(twinOut.size()));
            const double down = std::ldexp(1.0, bits - 16) * 4 * std::pow(10.0, -110 / 20.0);
            std::vector<int32_t> quiet(in.size());
            for (size_t i = 0; i < in.size(); ++i) quiet[i] = static_cast<int32_t>(std::lrint(twin[i] * down));
            Bytes quietOut = Pack(quiet, bits);
            auto quietChain = chainOf();
            if (equalizer) quietChain->Equalize(quietOut.data(), static_cast<uint32_t>(quietOut.size()), bits);
            quietChain->Process(bits, 2, quietOut.data(), static_cast<uint32_t>(quietOut.size()));
            double signal = 0, error = 0;
            for (size_t i = 0; i < in.size(); ++i) {
                const double want = ReadPcm16(twinOut.data() + 2 * i) * down;
                signal += want * want;
                error += (WideAt(quietOut, bits, i) - want) * (WideAt(quietOut, bits, i) - want);
            }
            // Rounding the quiet input and output to whole steps of the source is all that differs.
            EXPECT_GT(std::sqrt(signal / in.size()), 5.0);
            EXPECT_LT(std::sqrt(error / in.size()), 1.0) << "rms of the sound " << std::sqrt(signal / in.size());
        }
    }
}

// A signal quieter than one 16-bit step is lifted by the preamp, not lost.
TEST(WideSamples, EqualizerKeepsWhatLiesBelowSixteenBits) {
    FilterEqualizer eq;
    eq.SetParams(Sliders(22, {}));  // about +6 dB
    ASSERT_TRUE(eq.Prepare(1, 48000));
    Bytes data(3 * 480);
    for (size_t i = 0; i < 480; ++i) {
        const int32_t v = static_cast<int32_t>(std::lrint(100 * std::sin(2 * M_PI * 1000 * i / 48000.0)));
        for (int k = 0; k < 3; ++k) data[i * 3 + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    Bytes before = data;
    eq.Process(24, data.data(), static_cast<uint32_t>(data.size()));
    int32_t peakIn = 0, peakOut = 0;
    for (size_t i = 240; i < 480; ++i) {
        peakIn = std::max(peakIn, std::abs(WideAt(before, 24, i)));
        peakOut = std::max(peakOut, std::abs(WideAt(data, 24, i)));
    }
    EXPECT_EQ(peakIn, 100);
    EXPECT_NEAR(peakOut, 100 * std::pow(10.0, EqualizerStepToDb(22) / 20), 6);
}

}  // namespace
}  // namespace vl

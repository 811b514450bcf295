// Resampling for a device that does not take the source's rate: tones keep their pitch and level,
// nothing beyond the narrower band is heard, and the cut of the input into calls changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/rate_converter.h"
#include "platform/sample_width.h"

namespace vl {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A mono tone of `frames` frames at `bits` (16, 24 or 32).
std::vector<uint8_t> Tone(int rate, double frequency, double amplitude, size_t frames, int bits) {
    std::vector<uint8_t> out(frames * bits / 8);
    const double full = static_cast<double>(int64_t{1} << (bits - 1)) - 1;
    for (size_t i = 0; i < frames; ++i)
        WritePcmSample(&out[i * bits / 8], bits,
                       static_cast<int32_t>(std::lround(amplitude * full * std::sin(2 * kPi * frequency * i / rate))));
    return out;
}

// Feeds the input in calls of `chunk` frames; the 32-bit output, at +-1.0 full scale.
std::vector<double> Resample(const std::vector<uint8_t>& in, int bits, int inRate, int outRate, uint32_t chunk) {
    RateConverter rate;
    EXPECT_TRUE(rate.Configure(inRate, outRate, 1, bits, chunk));
    std::vector<int32_t> block(rate.MaxOutFrames(chunk));
    std::vector<double> out;
    const size_t frames = in.size() / (bits / 8);
    for (size_t at = 0; at < frames; at += chunk) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(chunk, frames - at));
        const uint32_t made = rate.Process(&in[at * bits / 8], n, block.data());
        EXPECT_LE(made, block.size());
        for (uint32_t i = 0; i < made; ++i) out.push_back(block[i] / 2147483648.0);
    }
    return out;
}

// Least-squares fit of a sine of `frequency` over out[from, to): its amplitude and what remains
// beside it, in dB below the sine.
void FitSine(const std::vector<double>& out, int rate, double frequency, size_t from, size_t to, double& amplitude,
             double& residualDb) {
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t i = from; i < to; ++i) {
        const double s = std::sin(2 * kPi * frequency * i / rate), c = std::cos(2 * kPi * frequency * i / rate);
        ss += s * s, sc += s * c, cc += c * c, ys += out[i] * s, yc += out[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    amplitude = std::hypot(a, b);
    double residual = 0;
    for (size_t i = from; i < to; ++i) {
        const double e = out[i] - a * std::sin(2 * kPi * frequency * i / rate) - b * std::cos(2 * kPi * frequency * i / rate);
        residual += e * e;
    }
    residualDb = 10 * std::log10(residual / (to - from) / (amplitude * amplitude / 2));
}

TEST(RateConverter, TonesKeepPitchAndLevelAndNothingElseIsHeard) {
    struct Row {
        int inRate, outRate, bits;
        double frequency;
        double level;      // expected amplitude; 0: the tone is beyond the narrower band
        double maxResidualDb;
    } rows[] = {
        {44100, 48000, 16, 1000, 0.5, -85},    // the residual of 16-bit input is its own rounding
        {44100, 48000, 24, 1000, 0.5, -100},
        {48000, 44100, 32, 15000, 0.5, -100},
        {44100, 96000, 24, 17000, 0.5, -90},
        {11025, 48000, 16, 3000, 0.5, -80},
        {96000, 44100, 24, 30000, 0, 0},       // would fold to 14.1 kHz
        {192000, 48000, 24, 40000, 0, 0},      // would fold to 8 kHz
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.inRate) + " to " + std::to_string(row.outRate) + ", " +
                     std::to_string(row.frequency) + " Hz");
        const std::vector<uint8_t> in = Tone(row.inRate, row.frequency, 0.5, static_cast<size_t>(row.inRate) / 2, row.bits);
        const std::vector<double> out = Resample(in, row.bits, row.inRate, row.outRate, 1024);
        // Half a second in, as many frames out as the rates say (less the kernel's reach at the end).
        EXPECT_NEAR(static_cast<double>(out.size()), row.outRate / 2.0, 300.0);
        // Away from the start and the end, where the kernel sees the edges of the tone.
        const size_t from = out.size() / 10, to = out.size() * 9 / 10;
        if (row.level > 0) {
            double amplitude = 0, residualDb = 0;
            FitSine(out, row.outRate, row.frequency, from, to, amplitude, residualDb);
            EXPECT_NEAR(amplitude, row.level, row.level * 0.01);
            EXPECT_LT(residualDb, row.maxResidualDb);
        } else {
            double peak = 0;
            for (size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(out[i]));
            EXPECT_LT(20 * std::log10(peak / 0.5), -60.0) << "filtered out, not folded back";
        }
    }
}

// The output does not depend on how the input is cut into calls, and starts on the first frame.
TEST(RateConverter, CallsOfAnySizeGiveTheSameOutput) {
    const std::vector<uint8_t> in = Tone(44100, 440, 0.7, 20000, 24);
    const std::vector<double> whole = Resample(in, 24, 44100, 48000, 20000);
    for (uint32_t chunk : {1u, 7u, 441u, 1024u}) {
        const std::vector<double> cut = Resample(in, 24, 44100, 48000, chunk);
        ASSERT_EQ(cut.size(), whole.size()) << chunk;
        EXPECT_TRUE(cut == whole) << chunk;
    }
    // Frame 0 of both rates is the same moment: a tone that starts with a full step starts at once.
    std::vector<uint8_t> step(4000 * 2);
    for (size_t i = 0; i < 4000; ++i) WritePcmSample(&step[i * 2], 16, 16384);
    const std::vector<double> out = Resample(step, 16, 44100, 48000, 4000);
    ASSERT_GT(out.size(), 100u);
    EXPECT_GT(out[0], 0.4) << "the edge falls on the first frame, not a few frames later";
    EXPECT_NEAR(out[50], 0.5, 0.01);
}

}  // namespace
}  // namespace vl

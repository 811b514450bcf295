// An ALSA device that does not take the source's rate is opened at the nearest rate it does and
// gets the sound resampled, in tune and at its level; at the rate it takes, the samples pass
// untouched. The device is a test plug-in (alsa_fixed_rate/) that takes one rate and records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sample_width.h"
#include "platform/wave_out.h"
#include "support/test_support.h"

namespace vl {
namespace {

constexpr double kPi = 3.14159265358979323846;

class AlsaRateFallback : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::TempDir();
        const std::string conf = dir_ + "/asound.conf";
        ASSERT_TRUE(test::WriteFile(conf, "pcm_type.fixed_rate { lib \"" ALSA_FIXED_RATE_PCM "\" }\n"
                                          "pcm.card48k { type fixed_rate rate 48000 file \"" + dir_ + "/out.raw\" }\n"));
        // ALSA reads its configuration again when the path changes.
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
        SetAudioBackend("alsa:card48k");
    }
    void TearDown() override {
        SetAudioBackend("");
        unsetenv("ALSA_CONFIG_PATH");
    }
    std::string dir_;
};

// A stereo tone, the same on both channels, at the source's width.
std::vector<uint8_t> Tone(int rate, int bits, size_t frames, double frequency) {
    std::vector<uint8_t> out(frames * 2 * bits / 8);
    const double full = static_cast<double>(int64_t{1} << (bits - 1)) - 1;
    for (size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int32_t>(std::lround(0.5 * full * std::sin(2 * kPi * frequency * i / rate)));
        WritePcmSample(&out[(2 * i) * bits / 8], bits, v);
        WritePcmSample(&out[(2 * i + 1) * bits / 8], bits, v);
    }
    return out;
}

TEST_F(AlsaRateFallback, TheNearestRateIsOpenedAndTheSoundResampledToIt) {
    struct Row {
        int rate, bits;
        int deviceBits;  // the device takes 16 and 32 bits
    } rows[] = {
        {44100, 16, 16},
        {96000, 24, 32},
        {48000, 16, 16},  // its own rate: untouched
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.rate) + " Hz " + std::to_string(row.bits) + "-bit");
        std::remove((dir_ + "/out.raw").c_str());
        const size_t frames = static_cast<size_t>(row.rate) * 6 / 10;
        std::vector<uint8_t> tone = Tone(row.rate, row.bits, frames, 1000);
        std::unique_ptr<WaveOut> device;
        ASSERT_EQ(WaveOut::Open(device, WaveFormat{2, row.rate, row.bits}, nullptr, 0), MMSYSERR_NOERROR);
        const WaveFormat opened = device->OpenedFormat();
        EXPECT_EQ(opened.sampleRate, 48000);
        EXPECT_EQ(opened.bitsPerSample, row.deviceBits);
        EXPECT_EQ(opened.channels, 2);
        WaveHeader header{};
        header.lpData = tone.data();
        header.dwBufferLength = static_cast<uint32_t>(tone.size());
        ASSERT_EQ(device->Write(&header), MMSYSERR_NOERROR);
        // The position counts the source's frames.
        EXPECT_TRUE(test::WaitUntil([&] { return device->GetPosition() >= frames; }, 5000));
        EXPECT_EQ(device->GetPosition(), frames);
        EXPECT_EQ(device->Close(), MMSYSERR_NOERROR);

        const std::string raw = test::ReadFile(dir_ + "/out.raw");
        const size_t frameBytes = 2 * static_cast<size_t>(row.deviceBits) / 8;
        const size_t got = raw.size() / frameBytes;
        if (row.rate == 48000) {
            ASSERT_EQ(raw.size(), tone.size());
            EXPECT_TRUE(std::memcmp(raw.data(), tone.data(), tone.size()) == 0);
            continue;
        }
        // As long at the device's rate, less the converter's reach at the very end.
        EXPECT_NEAR(static_cast<double>(got), frames * 48000.0 / row.rate, 300);
        // The same tone: a 1 kHz sine of the same level, both channels alike.
        double ys = 0, yc = 0, energy = 0;
        // Over whole periods of the tone (48 frames), so that the sums below measure it exactly.
        const size_t from = got / 10, to = from + (got * 8 / 10) / 48 * 48;
        for (size_t i = from; i < to; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(raw.data()) + i * frameBytes;
            const double left = ReadPcmSample(p, row.deviceBits) / std::ldexp(1.0, row.deviceBits - 1);
            const double right = ReadPcmSample(p + row.deviceBits / 8, row.deviceBits) / std::ldexp(1.0, row.deviceBits - 1);
            ASSERT_NEAR(left, right, 1e-4) << i;
            ys += left * std::sin(2 * kPi * 1000.0 * i / 48000);
            yc += left * std::cos(2 * kPi * 1000.0 * i / 48000);
            energy += left * left;
        }
        const double n = static_cast<double>(to - from);
        const double amplitude = 2 * std::hypot(ys, yc) / n;
        EXPECT_NEAR(amplitude, 0.5, 0.005);
        // Everything but the tone is far below it.
        const double rest = energy / n - amplitude * amplitude / 2;
        EXPECT_LT(10 * std::log10(std::max(rest, 1e-20) / (amplitude * amplitude / 2)), -70.0);
    }
}

}  // namespace
}  // namespace vl

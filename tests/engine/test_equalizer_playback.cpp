// The equalizer's bands on files that the MPEG decoder does not equalize: WAV and Ogg through
// their own inputs, FLAC through its plug-in, played by versolune-play into a WAV file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/effects/equalizer_bands.h"
#include "support/test_support.h"
#include "support/wav_file.h"

using namespace vl;
using namespace vl::test;

namespace {

constexpr int kRate = 44100;
constexpr double kToneSeconds = 0.5;

// Level (dB) of the middle half of tone (0 or 1) in heard against plain.
double ToneLevelDb(const PcmData& heard, const PcmData& plain, int tone) {
    const auto frames = static_cast<size_t>(kRate * kToneSeconds);
    double e = 0, e0 = 0;
    for (size_t i = tone * frames + frames / 4; i < (tone + 1) * frames - frames / 4; ++i)
        for (int c = 0; c < 2; ++c) {
            e += std::pow(heard.Sample16(i, c), 2);
            e0 += std::pow(plain.Sample16(i, c), 2);
        }
    return 10 * std::log10(e / e0);
}

TEST(EqualizerPlayback, BandsShapeWavOggAndFlac) {
    const std::string dir = TempDir();
    // Two tones: the centre of band 1, then of band 8.
    PcmData tones = MakeTone(kRate, 2, kToneSeconds, EqualizerBandCentreHz(1, kRate), 0, 0, 0.25);
    const PcmData high = MakeTone(kRate, 2, kToneSeconds, EqualizerBandCentreHz(8, kRate), 0, 0, 0.25);
    tones.bytes.insert(tones.bytes.end(), high.bytes.begin(), high.bytes.end());
    ASSERT_TRUE(WriteWav(dir + "/tones.wav", tones));
    ASSERT_EQ(RunCommand("cd " + dir + " && oggenc -Q -q 6 -o tones.ogg tones.wav && flac -s -f -o tones.flac tones.wav"), 0);
    for (const char* file : {"tones.wav", "tones.ogg", "tones.flac"}) {
        SCOPED_TRACE(file);
        const auto play = [&](const std::string& eq, PcmData& pcm) {
            const std::string out = dir + "/heard.wav";
            std::remove(out.c_str());
            const std::string printed =
                CaptureCommand("VERSOLUNE_HOME=" + dir + " VERSOLUNE_PLUGIN_PATH=" + BinaryDir() + " " + BinaryDir() +
                               "/versolune-play -q --replaygain off --eq " + eq + " --audio wav-fast:" + out + " " + dir +
                               "/" + file + " 2>&1");
            ASSERT_TRUE(ReadWav(out, pcm)) << printed;
        };
        // Without gain: a measure of the untagged file that finished during the first play
        // would lower the second.
        PcmData plain, cut;
        play("0,31,31,31,31,31,31,31,31,31,31,31", plain);
        // Band 1 down 20 dB, band 8 up 6 dB, the preamp down 3 dB.
        play("1,36,31,63,31,31,31,31,31,31,22,31", cut);
        ASSERT_EQ(cut.Frames(), plain.Frames());
        ASSERT_GE(plain.Frames(), static_cast<size_t>(2 * kRate * kToneSeconds));
        EXPECT_NEAR(ToneLevelDb(cut, plain, 0), -20.0 + EqualizerStepToDb(36), 1.0);
        EXPECT_NEAR(ToneLevelDb(cut, plain, 1), EqualizerStepToDb(22) + EqualizerStepToDb(36), 1.0);
    }
}

}  // namespace

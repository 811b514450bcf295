// Every WAVE format plays like a reference decode: the coded ones as 16-bit PCM, PCM at its own
// width and float as 32-bit, those bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/output/device_format.h"
#include "platform/clock.h"

#include "support/audio_compare.h"
#include "support/engine_capture.h"
#include "support/test_support.h"
#include "support/wav_file.h"

using namespace vl::test;

namespace {

enum class Patch { kNone, kUnextend, kValid20 };

struct FormatRow {
    const char* name;
    const char* make;       // shell command: reads src.wav, writes coded.wav
    int formatTag;          // tag in the coded file's "fmt " chunk (sanity check of the fixture)
    Patch patch;            // kUnextend: an extensible header rewritten to its plain sub-format tag;
                            // kValid20: an extensible 24-bit header saying 20 valid bits
    double minSnrDb;
    int heardBits;          // the width the device gets
    const char* exactAs;    // the ffmpeg encoder whose output the device gets bit for bit, if any
};

// Wide formats are synthesised directly so that every bit of them carries the tone.
// Synthesised stereo source with a different tone on each channel, so swapped channels show.
const char* kSource = "sox -n -r 22050 -c 2 -b 16 src.wav synth 1.2 sine 440 sine 1250 gain -3";

const FormatRow kRows[] = {
    {"ImaAdpcm", "sox src.wav -e ima-adpcm coded.wav", 0x11, Patch::kNone, 90, 16, nullptr},
    {"ImaAdpcmMono8k", "sox src.wav -r 8000 -c 1 -e ima-adpcm coded.wav", 0x11, Patch::kNone, 90, 16, nullptr},
    {"MsAdpcm", "sox src.wav -e ms-adpcm coded.wav", 0x02, Patch::kNone, 90, 16, nullptr},
    {"MsAdpcmMono11k", "sox src.wav -r 11025 -c 1 -e ms-adpcm coded.wav", 0x02, Patch::kNone, 90, 16, nullptr},
    {"ALaw", "sox src.wav -e a-law coded.wav", 6, Patch::kNone, 90, 16, nullptr},
    {"MuLaw", "sox src.wav -e u-law coded.wav", 7, Patch::kNone, 90, 16, nullptr},
    {"Float32", "sox -n -r 22050 -c 2 -e floating-point -b 32 coded.wav synth 1.2 sine 440 sine 1250 gain -3", 3, Patch::kNone, 70, 32, "pcm_s32le"},
    {"Float64", "sox -n -r 22050 -c 2 -e floating-point -b 64 coded.wav synth 1.2 sine 440 sine 1250 gain -3", 3, Patch::kNone, 70, 32, "pcm_s32le"},
    {"Pcm24", "sox -n -r 22050 -c 2 -b 24 coded.wav synth 1.2 sine 440 sine 1250 gain -3", 1, Patch::kUnextend, 70, 24, "pcm_s24le"},
    {"Pcm32", "sox -n -r 22050 -c 2 -b 32 coded.wav synth 1.2 sine 440 sine 1250 gain -3", 1, Patch::kUnextend, 70, 32, "pcm_s32le"},
    {"ExtensiblePcm24", "sox -n -r 22050 -c 2 -b 24 coded.wav synth 1.2 sine 440 sine 1250 gain -3", 0xFFFE, Patch::kNone, 70, 24, "pcm_s24le"},
    {"ExtensiblePcm20In24", "sox -n -r 22050 -c 2 -b 24 coded.wav synth 1.2 sine 440 sine 1250 gain -3", 0xFFFE, Patch::kValid20, 70, 24, "pcm_s24le"},
    {"ExtensiblePcm32", "sox -n -r 22050 -c 2 -b 32 coded.wav synth 1.2 sine 440 sine 1250 gain -3", 0xFFFE, Patch::kNone, 70, 32, "pcm_s32le"},
    {"ExtensibleFloat", "sox -n -r 22050 -c 2 -e floating-point -b 32 f.wav synth 1.2 sine 440 sine 1250 gain -3 && ffmpeg -v error -i f.wav -c:a pcm_f32le coded.wav", 0xFFFE, Patch::kNone, 70, 32, "pcm_s32le"},
    {"ExtensiblePcm16FourChannels", "sox src.wav -c 4 coded.wav remix 1 2 1 2", 0xFFFE, Patch::kNone, 90, 16, "pcm_s16le"},
};

void PrintTo(const FormatRow& row, std::ostream* os) { *os << row.name; }


uint16_t FmtTag(const std::string& bytes) {
    size_t at = bytes.find("fmt ");
    if (at == std::string::npos || at + 10 > bytes.size()) return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at + 8]) | static_cast<uint8_t>(bytes[at + 9]) << 8);
}

// Turns WAVE_FORMAT_EXTENSIBLE into the plain tag of its sub-format (first GUID word).
bool Unextend(const std::string& path) {
    std::string bytes = ReadFile(path);
    size_t at = bytes.find("fmt ");
    if (at == std::string::npos || at + 8 + 26 > bytes.size()) return false;
    bytes[at + 8] = bytes[at + 8 + 24];
    bytes[at + 9] = bytes[at + 8 + 25];
    return WriteFile(path, bytes);
}

// Says 20 valid bits in an extensible 24-bit header, its samples cut to them.
bool ValidBits20(const std::string& path) {
    std::string bytes = ReadFile(path);
    const size_t at = bytes.find("fmt ");
    const size_t data = bytes.find("data", at);
    if (at == std::string::npos || data == std::string::npos || at + 8 + 20 > bytes.size()) return false;
    bytes[at + 8 + 18] = 20;
    for (size_t i = data + 8; i + 3 <= bytes.size(); i += 3) bytes[i] = static_cast<char>(bytes[i] & 0xF0);
    return WriteFile(path, bytes);
}

// Samples reach the device as decoded: no fade-in, gain or effect.
CaptureOptions BitPerfect() {
    CaptureOptions options;
    options.beforeOpen = [](vl::PlayerEngine& engine) {
        vl::OutputSettings settings;
        engine.GetOutputSettings(settings);
        settings.bitPerfect = 1;
        ASSERT_TRUE(engine.SetOutputSettings(settings));
    };
    return options;
}

class WavFormats : public ::testing::TestWithParam<FormatRow> {};

TEST_P(WavFormats, PlaysLikeTheReferenceDecode) {
    const FormatRow& row = GetParam();
    const std::string dir = TempDir();
    const std::string cd = "cd '" + dir + "' && ";
    ASSERT_EQ(RunCommand(cd + kSource), 0);
    ASSERT_EQ(RunCommand(cd + row.make), 0);
    if (row.patch == Patch::kUnextend) {
        ASSERT_TRUE(Unextend(dir + "/coded.wav"));
    }
    if (row.patch == Patch::kValid20) {
        ASSERT_TRUE(ValidBits20(dir + "/coded.wav"));
    }
    ASSERT_EQ(FmtTag(ReadFile(dir + "/coded.wav")), row.formatTag);
    // sox reads no extensible file with fewer valid bits than its container; ffmpeg does.
    ASSERT_EQ(RunCommand(cd + "sox -D coded.wav -e signed-integer -b 16 ref.wav 2>/dev/null || "
                              "ffmpeg -v error -i coded.wav -c:a pcm_s16le ref.wav"), 0);
    PcmData ref;
    ASSERT_TRUE(ReadWav(dir + "/ref.wav", ref));
    ASSERT_GT(ref.Frames(), 1000u);

    CaptureResult r = PlayToPcm(dir + "/coded.wav", dir, BitPerfect());
    ASSERT_TRUE(r.opened);
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.pcm.bits, row.heardBits);
    EXPECT_EQ(r.pcm.channels, ref.channels);
    EXPECT_EQ(r.pcm.sampleRate, ref.sampleRate);
    EXPECT_NEAR(r.durationMs, 1200, 30);
    // ADPCM plays its last block whole; the reference stops at the declared sample count.
    ASSERT_GE(r.pcm.Frames(), ref.Frames());
    EXPECT_LT(r.pcm.Frames(), ref.Frames() + 4096);
    double snr = SnrDb(ref, r.pcm, 0, 0, ref.Frames());
    std::printf("  %-28s SNR %.1f dB over %zu frames\n", row.name, snr, ref.Frames());
    EXPECT_GE(snr, row.minSnrDb);
    if (row.exactAs) {
        ASSERT_EQ(RunCommand(cd + "ffmpeg -v error -i coded.wav -c:a " + row.exactAs + " exact.wav"), 0);
        PcmData exact;
        ASSERT_TRUE(ReadWav(dir + "/exact.wav", exact));
        ASSERT_EQ(exact.bits, row.heardBits);
        ASSERT_EQ(r.pcm.bytes.size(), exact.bytes.size());
        EXPECT_TRUE(r.pcm.bytes == exact.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WavFormats, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FormatRow>& info) { return info.param.name; });

// A 24-bit file opens the device at 24 bits and its rate, and the window says so.
TEST(WavFormatsWide, TwentyFourBitsReachTheDeviceBitForBit) {
    const std::string dir = TempDir();
    ASSERT_EQ(RunCommand("cd '" + dir + "' && sox -q -n -r 96000 -c 2 -b 24 s24.wav synth 0.6 sine 100-3000 whitenoise vol 0.4"), 0);
    PcmData src;
    ASSERT_TRUE(ReadWav(dir + "/s24.wav", src));
    vl::DeviceFormat seen;
    CaptureOptions options = BitPerfect();
    options.realTime = true;  // the device stays open while the test looks at it
    options.whilePlaying = [&seen](vl::PlayerEngine& engine) {
        for (int i = 0; i < 200 && seen.bits == 0; ++i) {
            seen = engine.GetDeviceFormat();
            if (seen.bits == 0) vl::Sleep(5);
        }
    };
    CaptureResult r = PlayToPcm(dir + "/s24.wav", dir, options);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.pcm.bits, 24);
    EXPECT_EQ(r.pcm.sampleRate, 96000);
    ASSERT_EQ(r.pcm.bytes.size(), src.bytes.size());
    EXPECT_TRUE(r.pcm.bytes == src.bytes);
    EXPECT_EQ(vl::DeviceFormatText(seen), L"24-bit 96 kHz bit-perfect");
}

// A seek lands on the exact frame at every width, also where a rate times the milliseconds
// passes 32 bits.
TEST(WavFormatsWide, SeeksLandOnTheExactFrame) {
    struct Row {
        const char* make;  // writes s.wav, and ref.wav: what the device gets when it plays all of it
        int rate, ms;
    } rows[] = {
        {"sox -q -n -r 96000 -c 2 -b 24 s.wav synth 2 sine 100-3000 whitenoise vol 0.4 && cp s.wav ref.wav", 96000, 1250},
        {"sox -q -n -r 48000 -c 2 -b 32 s.wav synth 2 sine 100-3000 whitenoise vol 0.4 && cp s.wav ref.wav", 48000, 733},
        {"sox -q -n -r 48000 -c 2 -e floating-point -b 32 s.wav synth 2 whitenoise vol 0.4 && "
         "ffmpeg -v error -i s.wav -c:a pcm_s32le ref.wav", 48000, 1501},
        {"sox -q -n -r 192000 -c 1 -b 8 s.wav synth 25 whitenoise vol 0.4 && cp s.wav ref.wav", 192000, 23000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.make);
        const std::string dir = TempDir();
        ASSERT_EQ(RunCommand("cd '" + dir + "' && " + row.make), 0);
        PcmData all;
        ASSERT_TRUE(ReadWav(dir + "/ref.wav", all));
        CaptureOptions options = BitPerfect();
        options.seekMs = row.ms;
        CaptureResult r = PlayToPcm(dir + "/s.wav", dir, options);
        ASSERT_TRUE(r.seeked && r.finished);
        const size_t from = static_cast<size_t>(int64_t{row.rate} * row.ms / 1000) * all.channels * all.bits / 8;
        ASSERT_LT(from, all.bytes.size());
        ASSERT_EQ(r.pcm.bytes.size(), all.bytes.size() - from);
        EXPECT_TRUE(std::equal(r.pcm.bytes.begin(), r.pcm.bytes.end(), all.bytes.begin() + static_cast<long>(from)));
    }
}

TEST(WavFormatsPcm8, EightBitPcmStaysEightBit) {
    const std::string dir = TempDir();
    ASSERT_EQ(RunCommand("cd '" + dir + "' && sox -n -r 11025 -c 1 -b 8 u8.wav synth 0.5 sine 300"), 0);
    PcmData src;
    ASSERT_TRUE(ReadWav(dir + "/u8.wav", src));
    CaptureResult r = PlayToPcm(dir + "/u8.wav", dir);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.pcm.bits, 8);
    EXPECT_EQ(r.pcm.bytes, src.bytes);
}

TEST(WavFormatsRefused, UnsupportedFormatsDoNotOpen) {
    const std::string dir = TempDir();
    const std::string cd = "cd '" + dir + "' && ";
    ASSERT_EQ(RunCommand(cd + kSource), 0);
    // GSM 6.10, an extensible file whose sub-format is not PCM or float, and 12-bit PCM.
    ASSERT_EQ(RunCommand(cd + "sox src.wav -r 8000 -c 1 -e gsm-full-rate gsm.wav"), 0);
    ASSERT_EQ(RunCommand(cd + "sox src.wav -b 24 ext.wav"), 0);
    std::string ext = ReadFile(dir + "/ext.wav");
    size_t at = ext.find("fmt ");
    ASSERT_NE(at, std::string::npos);
    ext[at + 8 + 24] = 0x11;  // sub-format IMA ADPCM
    ASSERT_TRUE(WriteFile(dir + "/ext.wav", ext));
    std::string pcm12 = ReadFile(dir + "/src.wav");
    at = pcm12.find("fmt ");
    pcm12[at + 8 + 14] = 12;
    ASSERT_TRUE(WriteFile(dir + "/pcm12.wav", pcm12));
    for (const char* name : {"gsm.wav", "ext.wav", "pcm12.wav"}) {
        CaptureResult r = PlayToPcm(dir + "/" + name, dir);
        EXPECT_FALSE(r.opened) << name;
    }
}

}  // namespace

// ReplayGain: the gains tags carry, the choice among them, and the level that reaches the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/effects/replay_gain.h"
#include "engine/input/replay_gain_tags.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "settings/registry_keys.h"
#include "support/engine_capture.h"
#include "support/test_support.h"
#include "support/wav_file.h"

using namespace vl;
using namespace vl::test;

namespace {

std::string g_dir;

std::string Path(const std::string& name) { return g_dir + "/" + name; }

bool Tag(const std::string& file, const std::string& args) {
    return RunCommand("/usr/bin/python3 " + SourceDir() + "/tools/write_tags.py " + file + " " + args) == 0;
}

double RmsDb(const PcmData& pcm) {
    double sum = 0;
    const size_t frames = pcm.Frames();
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < pcm.channels; ++c) sum += std::pow(pcm.Sample16(i, c), 2);
    return 10 * std::log10(sum / static_cast<double>(frames * static_cast<size_t>(pcm.channels)) + 1e-9);
}

int PeakOf(const PcmData& pcm) {
    int peak = 0;
    for (size_t i = 0; i < pcm.Frames(); ++i)
        for (int c = 0; c < pcm.channels; ++c) peak = std::max(peak, std::abs(static_cast<int>(pcm.Sample16(i, c))));
    return peak;
}

class ReplayGainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_dir = TempDir();
        // A tone at half scale (peak 0.5): the plain one, and one tagged by every kind below.
        ASSERT_TRUE(WriteWav(Path("tone.wav"), MakeTone(44100, 2, 1.0, 1000.0, 0.0, 0.0, 0.5)));
    }
    void SetUp() override { setenv("VERSOLUNE_HOME", g_dir.c_str(), 1); }

    // What the device hears of file with these settings (and the playlist's album flag).
    PcmData Heard(const std::string& file, const ReplayGainSettings& settings, bool albumInOrder = false) {
        CaptureOptions options;
        options.beforePlay = [&](PlayerEngine& engine) {
            engine.SetReplayGain(settings);
            engine.SetReplayGainAlbumInOrder(albumInOrder);
        };
        CaptureResult r = PlayToPcm(file, g_dir, options);
        EXPECT_TRUE(r.opened && r.finished && r.captured) << file;
        return r.pcm;
    }
};

TEST_F(ReplayGainTest, ChoiceOfGain) {
    ReplayGainTags both;
    both.hasTrack = both.hasAlbum = true;
    both.trackGain = -6;
    both.trackPeak = 0.5;
    both.albumGain = -3;
    both.albumPeak = 0.9;
    ReplayGainTags trackOnly;
    trackOnly.hasTrack = true;
    trackOnly.trackGain = 9;
    trackOnly.trackPeak = 0.5;  // +9 dB would take it past full scale
    const ReplayGainTags none;
    struct Row {
        const char* name;
        const ReplayGainTags& tags;
        ReplayGainSettings settings;
        bool albumInOrder;
        const char* source;
        double gainDb;
        double scale;
    };
    const Row rows[] = {
        {"off", both, {kReplayGainOff, 5, 5, 1}, true, "off", 0, 1.0},
        {"track", both, {kReplayGainTrack, 0, 0, 1}, true, "track", -6, std::pow(10, -6 / 20.0)},
        {"album", both, {kReplayGainAlbum, 0, 0, 1}, false, "album", -3, std::pow(10, -3 / 20.0)},
        {"auto, album in order", both, {kReplayGainAuto, 0, 0, 1}, true, "album", -3, std::pow(10, -3 / 20.0)},
        {"auto, single track", both, {kReplayGainAuto, 0, 0, 1}, false, "track", -6, std::pow(10, -6 / 20.0)},
        {"preamp", both, {kReplayGainTrack, 2, -7, 1}, false, "track", -4, std::pow(10, -4 / 20.0)},
        {"album asked, only track", trackOnly, {kReplayGainAlbum, 0, 0, 0}, false, "track", 9, std::pow(10, 9 / 20.0)},
        {"clipping prevented", trackOnly, {kReplayGainTrack, 0, 0, 1}, false, "track", 9, 2.0},
        {"untagged", none, {kReplayGainTrack, 3, -5, 1}, false, "none", -5, std::pow(10, -5 / 20.0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ReplayGainChoice c = ChooseReplayGain(r.tags, r.settings, r.albumInOrder);
        EXPECT_STREQ(c.source, r.source);
        EXPECT_NEAR(c.gainDb, r.gainDb, 1e-9);
        EXPECT_NEAR(c.scale, r.scale, 1e-9);
    }
}

TEST_F(ReplayGainTest, GainTextAndLameTag) {
    double db = 0;
    EXPECT_TRUE(ParseGainText("-6.54 dB", db));
    EXPECT_DOUBLE_EQ(db, -6.54);
    EXPECT_TRUE(ParseGainText("+2,5 db", db));
    EXPECT_DOUBLE_EQ(db, 2.5);
    for (const char* bad : {"", "dB", "loud", "-6.5 dBFS", "1e9", "nan"}) EXPECT_FALSE(ParseGainText(bad, db)) << bad;

    // lame measures the radio gain (and, decoding as it goes, the peak of what it wrote) into
    // the Info frame's LAME tag; it says the gain, sox the decoded peak.
    const std::string mp3 = Path("lame.mp3");
    ASSERT_EQ(RunCommand("sox -q -n -r 44100 -c 2 -b 16 " + Path("loud.wav") + " synth 1.0 sine 1000 vol 0.9"), 0);
    const std::string said = CaptureCommand("lame -b 128 --replaygain-accurate " + Path("loud.wav") + " " + mp3 +
                                            " 2>&1 | grep ReplayGain");
    const std::string stat = CaptureCommand("sox " + mp3 + " -n stat 2>&1 | grep 'Maximum amplitude'");
    ASSERT_NE(stat.find(':'), std::string::npos) << stat;
    const size_t colon = said.find(':');
    ASSERT_NE(colon, std::string::npos) << said;
    const double expected = std::atof(said.c_str() + colon + 1);
    const ReplayGainTags tags = ReadReplayGainTags(WidePath(mp3));
    EXPECT_FALSE(tags.hasTrack || tags.hasAlbum);
    ASSERT_TRUE(tags.hasEncoder);
    EXPECT_NEAR(tags.encoderGain, expected, 0.11);
    EXPECT_NEAR(tags.encoderPeak, std::atof(stat.c_str() + stat.find(':') + 1), 0.0001);

    // Hostile first frames: short, no tag, a tag cut off.
    unsigned char frame[200] = {0xFF, 0xFB, 0x90, 0x00};
    double gain = 0, peak = 0;
    EXPECT_FALSE(ReadLameGain(frame, 3, gain, peak));
    EXPECT_FALSE(ReadLameGain(frame, sizeof frame, gain, peak));
    std::memcpy(frame + 36, "Info\0\0\0\x0f", 8);
    EXPECT_FALSE(ReadLameGain(frame, 36 + 8 + 112 + 10, gain, peak));
}

// A quiet, dynamic recording: soft noise and a short loud tone, on which lame measures a large
// radio gain (about +13 dB) and writes no peak.
std::string QuietLameFile() {
    const std::string mp3 = Path("quiet-lame.mp3");
    if (ReadFile(mp3).empty())
        RunCommand("cd " + g_dir + " && sox -R -q -n -r 44100 -c 2 -b 16 soft.wav synth 3.9 pinknoise vol 0.15 && "
                   "sox -q -n -r 44100 -c 2 -b 16 loud.wav synth 0.1 sine 440 vol 0.7 && sox soft.wav loud.wav quiet.wav && "
                   "lame --quiet -b 128 quiet.wav quiet-lame.mp3");
    return mp3;
}

// The encoder's gain is found after an ID3v2 tag of any size, is not believed beyond +15 dB,
// and is applied only when the settings ask for it.
TEST_F(ReplayGainTest, EncoderGainIsFoundAnywhereAndTakenOnlyWhenAsked) {
    const std::string lame = ReadFile(QuietLameFile());
    const size_t tag = lame.find("LAME");
    ASSERT_NE(tag, std::string::npos);
    const ReplayGainTags plain = ReadReplayGainTags(WidePath(QuietLameFile()));
    ASSERT_TRUE(plain.hasEncoder);
    ASSERT_GT(plain.encoderGain, 8.0);
    ASSERT_LT(plain.encoderGain, 15.0);
    EXPECT_EQ(plain.encoderPeak, 0.0);

    // 200 KB of ID3v2 (as a cover picture makes it) in front.
    const uint32_t padding = 200000;
    std::string id3 = "ID3\x03";
    id3 += std::string(2, '\0');
    for (int shift : {21, 14, 7, 0}) id3 += static_cast<char>((padding >> shift) & 0x7F);
    id3 += std::string(padding, '\0');
    // LAME 3.96 on near silence: radio gain +51.0 dB, set automatically.
    std::string loud = lame;
    const unsigned radio = (1u << 13) | (3u << 10) | 510u;
    loud[tag + 15] = static_cast<char>(radio >> 8);
    loud[tag + 16] = static_cast<char>(radio & 0xFF);
    const struct {
        const char* name;
        std::string bytes;
        bool found;
    } rows[] = {{"after a large ID3v2 tag", id3 + lame, true}, {"a raise past +15 dB", loud, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = Path("encoder-gain.mp3");
        ASSERT_TRUE(WriteFile(path, r.bytes));
        const ReplayGainTags t = ReadReplayGainTags(WidePath(path));
        EXPECT_EQ(t.hasEncoder, r.found);
        if (r.found) {
            EXPECT_DOUBLE_EQ(t.encoderGain, plain.encoderGain);
        }
    }

    const ReplayGainChoice fresh = ChooseReplayGain(plain, ReplayGainSettings{}, false);
    EXPECT_STREQ(fresh.source, "none");
    EXPECT_EQ(fresh.scale, 1.0);
    ReplayGainSettings asks;
    asks.useEncoderGain = 1;
    const ReplayGainChoice taken = ChooseReplayGain(plain, asks, false);
    EXPECT_STREQ(taken.source, "lame");
    EXPECT_DOUBLE_EQ(taken.gainDb, plain.encoderGain);
    EXPECT_TRUE(taken.guarded);
}

// Samples at either rail of 16-bit PCM.
size_t ClippedSamples(const PcmData& pcm) {
    size_t clipped = 0;
    for (size_t i = 0; i < pcm.Frames(); ++i)
        for (int c = 0; c < pcm.channels; ++c) {
            const int16_t s = pcm.Sample16(i, c);
            clipped += s == 32767 || s == -32768;
        }
    return clipped;
}

// A raise whose peak nobody knows (the encoder's gain, Opus R128 gains, a tag without a peak)
// is brought down as the audio passes: the terminal player writes no sample at the rails, yet
// the quiet files do get louder.
TEST_F(ReplayGainTest, RaisesWithoutAPeakNeverClip) {
    ASSERT_EQ(RunCommand("cd " + g_dir + " && cp tone.wav no-peak.wav && ffmpeg -v error -y -i tone.wav -c:a libopus album.opus"), 0);
    ASSERT_TRUE(Tag(Path("no-peak.wav"), "replaygain_track_gain='+12.00 dB'"));
    ASSERT_TRUE(Tag(Path("album.opus"), "r128_album_gain=768"));  // +3 dB to -23 LUFS
    // A home whose settings take the encoder's gain; the others start fresh.
    const std::string asks = g_dir + "/asks";
    setenv("VERSOLUNE_HOME", asks.c_str(), 1);
    {
        RegKey key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kSettingsKey));
        key.SetDword(L"ReplayGainEncoderGain", 1);
        ASSERT_TRUE(key.Close());
    }
    setenv("VERSOLUNE_HOME", g_dir.c_str(), 1);
    const std::string fresh = g_dir + "/fresh";
    struct Row {
        const char* name;
        std::string home;
        std::string file;
        const char* mode;  // --replaygain, or empty for the settings' own
        double minRiseDb;
        double maxRiseDb;
    };
    const Row rows[] = {
        {"lame's gain, fresh settings", fresh, QuietLameFile(), "", -0.01, 0.01},
        {"lame's gain asked for", asks, QuietLameFile(), "", 1.0, 15.0},
        {"opus album gain", fresh, Path("album.opus"), "album", 1.0, 8.0},
        {"track gain without peak", fresh, Path("no-peak.wav"), "track", 1.0, 12.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto play = [&](const std::string& mode, PcmData& pcm) {
            const std::string out = Path("heard.wav");
            std::remove(out.c_str());
            const std::string printed =
                // Opus plays through the FFmpeg plug-in beside the program.
                CaptureCommand("VERSOLUNE_HOME=" + r.home + " VERSOLUNE_PLUGIN_PATH=" + BinaryDir() + " " + BinaryDir() + "/versolune-play -q " +
                               (mode.empty() ? "" : "--replaygain " + mode + " ") + "--audio wav-fast:" + out + " " + r.file + " 2>&1");
            ASSERT_TRUE(ReadWav(out, pcm)) << printed;
        };
        PcmData off, heard;
        play("off", off);
        play(r.mode, heard);
        ASSERT_EQ(heard.Frames(), off.Frames());
        ASSERT_EQ(ClippedSamples(off), 0u);
        EXPECT_EQ(ClippedSamples(heard), 0u);
        const double rise = RmsDb(heard) - RmsDb(off);
        EXPECT_GE(rise, r.minRiseDb);
        EXPECT_LE(rise, r.maxRiseDb);
    }
}

// Every tag kind, read back as written (Opus R128 values brought to the ReplayGain reference).
TEST_F(ReplayGainTest, TagsOfEveryKind) {
    ASSERT_EQ(RunCommand("cd " + g_dir + " && lame --quiet --noreplaygain tone.wav rg.mp3 && "
                         "oggenc -Q -o rg.ogg tone.wav && flac -s -f -o rg.flac tone.wav && "
                         "ffmpeg -v error -y -i tone.wav -c:a aac rg.m4a && ffmpeg -v error -y -i tone.wav -c:a wavpack rg.wv && "
                         "ffmpeg -v error -y -i tone.wav -c:a wmav2 rg.wma && ffmpeg -v error -y -i tone.wav -c:a libopus rg.opus && "
                         "ffmpeg -v error -y -i tone.wav -c:a libopus r128.opus"), 0);
    const std::string gains =
        "replaygain_track_gain='-7.25 dB' replaygain_track_peak=0.501 replaygain_album_gain='-4.50 dB' "
        "replaygain_album_peak=0.75";
    for (const char* file : {"rg.mp3", "rg.ogg", "rg.flac", "rg.m4a", "rg.wv", "rg.wma", "rg.opus"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(Tag(Path(file), gains));
        const ReplayGainTags t = ReadReplayGainTags(WidePath(Path(file)));
        EXPECT_TRUE(t.hasTrack && t.hasAlbum);
        EXPECT_DOUBLE_EQ(t.trackGain, -7.25);
        EXPECT_DOUBLE_EQ(t.trackPeak, 0.501);
        EXPECT_DOUBLE_EQ(t.albumGain, -4.5);
        EXPECT_DOUBLE_EQ(t.albumPeak, 0.75);
    }
    ASSERT_TRUE(Tag(Path("r128.opus"), "r128_track_gain=-2560 r128_album_gain=512"));
    const ReplayGainTags t = ReadReplayGainTags(WidePath(Path("r128.opus")));
    EXPECT_TRUE(t.hasTrack && t.hasAlbum);
    EXPECT_DOUBLE_EQ(t.trackGain, -5.0);  // -10 dB to -23 LUFS is -5 dB to -18 LUFS
    EXPECT_DOUBLE_EQ(t.albumGain, 7.0);
    EXPECT_FALSE(ReadReplayGainTags(WidePath(Path("tone.wav"))).hasTrack);
}

TEST_F(ReplayGainTest, LevelAtTheDevice) {
    const std::string tagged = Path("tagged.wav");
    ASSERT_EQ(RunCommand("cp " + Path("tone.wav") + " " + tagged), 0);
    ASSERT_TRUE(Tag(tagged, "replaygain_track_gain='-6.00 dB' replaygain_track_peak=0.5 "
                            "replaygain_album_gain='+9.00 dB' replaygain_album_peak=0.5"));
    ReplayGainSettings off;
    off.mode = kReplayGainOff;
    const PcmData plain = Heard(Path("tone.wav"), off);
    const double base = RmsDb(plain);
    ASSERT_GT(base, 60.0);

    struct Row {
        const char* name;
        const char* file;
        ReplayGainSettings settings;
        bool albumInOrder;
        double expectedDb;
    };
    const Row rows[] = {
        {"off", "tagged.wav", {kReplayGainOff, 0, 0, 1}, false, 0.0},
        {"track", "tagged.wav", {kReplayGainTrack, 0, 0, 1}, false, -6.0},
        {"track with preamp", "tagged.wav", {kReplayGainTrack, 3, 0, 1}, false, -3.0},
        {"auto, single track", "tagged.wav", {kReplayGainAuto, 0, 0, 1}, false, -6.0},
        // +9 dB held at the peak: 0.5 may rise to full scale, +6.02 dB.
        {"auto, album in order", "tagged.wav", {kReplayGainAuto, 0, 0, 1}, true, 20 * std::log10(2.0)},
        {"album", "tagged.wav", {kReplayGainAlbum, -4, 0, 1}, false, 5.0},
        {"untagged", "tone.wav", {kReplayGainTrack, 3, -8, 1}, false, -8.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const PcmData got = Heard(Path(r.file), r.settings, r.albumInOrder);
        ASSERT_EQ(got.Frames(), plain.Frames());
        EXPECT_NEAR(RmsDb(got) - base, r.expectedDb, 0.1);
    }
    // Without clipping prevention +9 dB drives the tone into the rails.
    const PcmData clipped = Heard(tagged, {kReplayGainAlbum, 0, 0, 0});
    EXPECT_GE(PeakOf(clipped), 32767);
    EXPECT_LT(RmsDb(clipped) - base, 9.0 - 0.5);
}

// Frames [from, from + count) of pcm.
PcmData Slice(const PcmData& pcm, size_t from, size_t count) {
    PcmData out = pcm;
    const size_t frameBytes = static_cast<size_t>(pcm.channels) * 2;
    out.bytes.assign(pcm.bytes.begin() + static_cast<long>(from * frameBytes),
                     pcm.bytes.begin() + static_cast<long>((from + count) * frameBytes));
    return out;
}

// Tracks joined without a gap each take their own gain, from their first sample on.
TEST_F(ReplayGainTest, JoinedTracksEachTakeTheirOwnGain) {
    ASSERT_EQ(RunCommand("cd " + g_dir + " && lame --quiet --noreplaygain tone.wav join-a.mp3 && cp join-a.mp3 join-b.mp3"), 0);
    ASSERT_TRUE(Tag(Path("join-a.mp3"), "replaygain_track_gain='-6.00 dB' replaygain_track_peak=0.5"));
    ASSERT_TRUE(Tag(Path("join-b.mp3"), "replaygain_track_gain='-12.00 dB' replaygain_track_peak=0.5"));
    const PcmData alone = Heard(Path("join-a.mp3"), {kReplayGainOff, 0, 0, 1});
    const size_t n = alone.Frames();
    ASSERT_GT(n, 4096u);
    CaptureOptions options;
    options.next = Path("join-b.mp3");
    options.beforePlay = [](PlayerEngine& engine) { engine.SetReplayGain({kReplayGainTrack, 0, 0, 1}); };
    const CaptureResult r = PlayToPcm(Path("join-a.mp3"), g_dir, options);
    ASSERT_TRUE(r.queued);
    EXPECT_EQ(r.tracks, 1);
    ASSERT_EQ(r.pcm.Frames(), 2 * n);
    const size_t edge = 512;  // less than one output buffer
    EXPECT_NEAR(RmsDb(Slice(r.pcm, 0, n)) - RmsDb(alone), -6.0, 0.1);
    EXPECT_NEAR(RmsDb(Slice(r.pcm, n - edge, edge)) - RmsDb(Slice(alone, n - edge, edge)), -6.0, 0.1);
    EXPECT_NEAR(RmsDb(Slice(r.pcm, n, edge)) - RmsDb(Slice(alone, 0, edge)), -12.0, 0.1);
    EXPECT_NEAR(RmsDb(Slice(r.pcm, n, n)) - RmsDb(alone), -12.0, 0.1);
}

// The terminal player's loudness scan against FFmpeg's own EBU R128 meter.
TEST_F(ReplayGainTest, ScanGainMeasuresLikeFfmpeg) {
    ASSERT_EQ(RunCommand("sox -q -n -r 44100 -c 2 -b 16 " + Path("quiet.wav") + " synth 3.0 sine 440 vol 0.1"), 0);
    const std::string out = CaptureCommand(BinaryDir() + "/versolune-play --scan-gain " + Path("tone.wav") + " " +
                                           Path("quiet.wav") + " 2>&1");
    const struct {
        const char* name;
        double peak;
    } files[] = {{"tone.wav", 0.5}, {"quiet.wav", 0.1}};
    for (const auto& [name, peak] : files) {
        SCOPED_TRACE(name);
        const std::string meter = CaptureCommand("ffmpeg -nostats -i " + Path(name) +
                                                 " -af ebur128 -f null - 2>&1 | grep -A1 'Integrated loudness' | tail -1");
        const size_t i = meter.find("I:");
        ASSERT_NE(i, std::string::npos) << meter;
        const double lufs = std::atof(meter.c_str() + i + 2);
        const size_t line = out.find(Path(name));
        ASSERT_NE(line, std::string::npos) << out;
        const size_t start = out.rfind("REPLAYGAIN_TRACK_GAIN=", line);
        ASSERT_NE(start, std::string::npos) << out;
        EXPECT_NEAR(std::atof(out.c_str() + start + 22), -18.0 - lufs, 0.15) << out;
        const size_t peakAt = out.find("REPLAYGAIN_TRACK_PEAK=", start);
        ASSERT_NE(peakAt, std::string::npos) << out;
        EXPECT_NEAR(std::atof(out.c_str() + peakAt + 22), peak, 0.001) << out;
    }
    EXPECT_NE(out.find(" album\n"), std::string::npos) << out;
}

// 16-bit samples against (s * gain + 1/2) rounded down, saturated, in the gain's Q16: gains below,
// at and above unity, up to the +24 dB limit, over full-scale samples and an odd byte count.
TEST(ReplayGainApply, SixteenBitSamplesMatchThePlainFormula) {
    std::vector<int16_t> in(3001);
    uint32_t seed = 5;
    for (auto& v : in) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<int16_t>(seed >> 16);
    }
    in[0] = -32768;
    in[1] = 32767;
    in[2] = -1;
    for (double db : {-40.0, -6.0, -0.1, 0.1, 3.0, 12.0, 24.0, 30.0}) {
        SCOPED_TRACE(db);
        ReplayGain gain;
        ReplayGainSettings settings;
        settings.mode = kReplayGainTrack;
        settings.preventClipping = 0;
        gain.SetSettings(settings);
        ReplayGainTags tags;
        tags.hasTrack = true;
        tags.trackGain = db;
        tags.trackPeak = 1.0;  // known: with prevention off, raises clip as asked
        gain.SetTags(tags);
        const int64_t g = std::lround(gain.Choice().scale * 65536.0);
        std::vector<uint8_t> bytes(in.size() * 2 + 1, 0x5A);
        std::memcpy(bytes.data(), in.data(), in.size() * 2);
        gain.Apply(bytes.data(), static_cast<uint32_t>(bytes.size()), 16);
        for (size_t k = 0; k < in.size(); ++k) {
            int16_t got;
            std::memcpy(&got, bytes.data() + 2 * k, 2);
            const int64_t want = std::clamp<int64_t>((in[k] * g + 32768) >> 16, -32768, 32767);
            ASSERT_EQ(got, want) << k;
        }
        EXPECT_EQ(bytes.back(), 0x5A);  // the odd byte is no sample
    }
}

}  // namespace

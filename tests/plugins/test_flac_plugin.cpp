// The FLAC plug-in that ships with the player, against the reference decoder `flac -d`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "support/engine_capture.h"
#include "support/engine_harness.h"
#include "support/files_made_once.h"
#include "support/plugin_fixture.h"
#include "support/pulse_server.h"
#include "support/test_support.h"
#include "support/wav_file.h"

using namespace vl;
using namespace vl::test;

namespace {

const char kLongComment[] = "A comment that is far longer than the sixty-three characters of a short text field";

struct Fixture {
    std::string flac;  // the file played
    PcmData expected;  // flac -d output, every bit of it
    int rate;
};

std::string g_dir;
Fixture g_16, g_24;

bool MakeFixture(const std::string& name, int rate, int bits, double seconds, Fixture& out) {
    const std::string base = g_dir + "/" + name;
    // A sweep with noise, so that every bit of the samples carries information.
    std::string cmd = "cd \"$OUT\" && sox -q -n -r " + std::to_string(rate) + " -c 2 -b " + std::to_string(bits) + " " +
                      name + ".wav synth " + std::to_string(seconds) + " sine 100-3000 whitenoise vol 0.4 && "
                      "flac -s -f --tag='TITLE=Fl\xc3\xbcsse \xe2\x99\xab' --tag=artist=Someone --tag=ALBUM=First "
                      "--tag=ALBUM=Second --tag=DATE=1999-02-03 --tag=TRACKNUMBER=7/12 --tag=GENRE=Folk "
                      "--tag='COMMENT=" + std::string(kLongComment) + "' -o " + name + ".flac " + name + ".wav && "
                      "flac -s -d -f -o " + name + "-ref.wav " + name + ".flac";
    if (!MakeFilesOnce(cmd, g_dir)) return false;
    PcmData ref;
    if (!ReadWav(base + "-ref.wav", ref) || ref.bits != bits) return false;
    out.flac = base + ".flac";
    out.rate = rate;
    out.expected = ref;
    return true;
}

class FlacPlugin : public PluginTest {
protected:
    static void SetUpTestSuite() {
        g_dir = TempDir();
        ASSERT_TRUE(MakeFixture("s16", 44100, 16, 3.0, g_16));
        ASSERT_TRUE(MakeFixture("s24", 96000, 24, 2.0, g_24));
    }
    const std::string& Home() const override { return g_dir; }
    // Plays the file from `seekMs` to the end through wav-fast; what was heard.
    PcmData Heard(const Fixture& f, int seekMs = 0, CaptureOptions options = {}) {
        options.seekMs = seekMs ? seekMs : -1;
        options.beforePlay = [&](PlayerEngine& engine) {
            EXPECT_STREQ(engine.GetSource().name, "plugin");
            if (seekMs) {
                EXPECT_EQ(engine.GetPosition(), seekMs);
            }
        };
        CaptureResult r = PlayToPcm(f.flac, g_dir, options);
        EXPECT_TRUE(r.opened);
        if (seekMs) {
            EXPECT_TRUE(r.seeked);
        }
        EXPECT_TRUE(r.finished);
        EXPECT_FALSE(r.failed);
        EXPECT_TRUE(r.captured);
        return r.pcm;
    }
};

// With the bit-perfect setting the device opens at the file's own depth and rate and gets its
// samples bit for bit, and the engine says so.
TEST_F(FlacPlugin, PcmMatchesTheReferenceDecoderBitForBit) {
    for (const Fixture* f : {&g_16, &g_24}) {
        CaptureOptions options;
        options.beforeOpen = [](PlayerEngine& engine) {
            OutputSettings settings;
            engine.GetOutputSettings(settings);
            settings.bitPerfect = 1;
            settings.fade = 1;  // the setting wins over the fade-in
            ASSERT_TRUE(engine.SetOutputSettings(settings));
        };
        PcmData got = Heard(*f, 0, options);
        EXPECT_EQ(got.bits, f->expected.bits);
        EXPECT_EQ(got.channels, 2);
        EXPECT_EQ(got.sampleRate, f->rate);
        ASSERT_EQ(got.bytes.size(), f->expected.bytes.size()) << f->flac;
        EXPECT_TRUE(got.bytes == f->expected.bytes) << f->flac;

        // In real time, so that the device stays open while the test looks at it: the last
        // 400 ms, from a seek (which the fade-in setting would fade), bit for bit as well.
        DeviceFormat seen;
        options.realTime = true;
        options.whilePlaying = [&seen](PlayerEngine& engine) {
            for (int i = 0; i < 200 && seen.bits == 0; ++i) {
                seen = engine.GetDeviceFormat();
                if (seen.bits == 0) Sleep(5);
            }
        };
        const size_t frameBytes = f->expected.bytes.size() / f->expected.Frames();
        const int seekMs = static_cast<int>(f->expected.Frames() * 1000 / static_cast<size_t>(f->rate)) - 400;
        const size_t from = static_cast<size_t>(f->rate) * static_cast<size_t>(seekMs) / 1000 * frameBytes;
        const std::vector<uint8_t> tail(f->expected.bytes.begin() + static_cast<long>(from), f->expected.bytes.end());
        got = Heard(*f, seekMs, options);
        ASSERT_EQ(got.bytes.size(), tail.size()) << f->flac;
        EXPECT_TRUE(got.bytes == tail) << f->flac;
        EXPECT_EQ(seen.bits, f->expected.bits);
        EXPECT_TRUE(seen.bitPerfect) << f->flac;
    }
    EXPECT_EQ(DeviceFormatText(DeviceFormat{24, 96000, 2, true}), L"24-bit 96 kHz bit-perfect");
    EXPECT_EQ(DeviceFormatText(DeviceFormat{16, 44100, 2, false}), L"16-bit 44.1 kHz");
}

// Played by the engine into a 24-bit 96 kHz sink of the sound server, the file arrives bit
// for bit: nothing on the way (engine, output, server) touches a sample.
TEST_F(FlacPlugin, TwentyFourBitsReachTheSoundServerBitExact) {
    if (!PulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed: the sound-server tests need it";
    PulseServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    server.Pactl("load-module module-null-sink sink_name=hires rate=96000 format=s24le channels=2 norewinds=1");
    MonitorRecording recording(server, "hires", "s24le", 96000);
    ASSERT_TRUE(recording.Started());
    SetAudioBackend("pulse:hires");
    DeviceFormat seen;
    {
        EngineHarness h;
        OutputSettings settings;
        h.engine.GetOutputSettings(settings);
        settings.bitPerfect = 1;
        ASSERT_TRUE(h.engine.SetOutputSettings(settings));
        ASSERT_TRUE(h.engine.Open(WidePath(g_24.flac)));
        ASSERT_TRUE(h.engine.Play());
        ASSERT_TRUE(WaitUntil([&] { return (seen = h.engine.GetDeviceFormat()).bits != 0; }, 5000));
        intptr_t failed = 0;
        ASSERT_TRUE(h.WaitForState(kStopped, 20000, &failed));
        EXPECT_EQ(failed, 0);
        Sleep(200);  // the monitor's own delay
        h.engine.Close();
    }
    recording.Stop();
    EXPECT_EQ(DeviceFormatText(seen), L"24-bit 96 kHz bit-perfect");
    // Silent frames are left out on both sides: the monitor records silence before and after.
    const std::string heard = WithoutSilence(recording.Bytes(), 6);
    const std::string expected = WithoutSilence(std::string(g_24.expected.bytes.begin(), g_24.expected.bytes.end()), 6);
    ASSERT_EQ(heard.size(), expected.size());
    EXPECT_TRUE(heard == expected);
}

TEST_F(FlacPlugin, SeekStartsAtTheTargetSample) {
    for (int ms : {1000, 2250}) {
        PcmData got = Heard(g_16, ms);
        const size_t from = static_cast<size_t>(g_16.rate) * ms / 1000 * 4;
        std::vector<uint8_t> tail(g_16.expected.bytes.begin() + static_cast<long>(from), g_16.expected.bytes.end());
        ASSERT_EQ(got.bytes.size(), tail.size()) << ms;
        EXPECT_TRUE(got.bytes == tail) << ms;
    }
    // At or past the end there is nothing to seek to.
    EngineHarness h;
    ASSERT_TRUE(h.engine.Open(WidePath(g_16.flac)));
    EXPECT_FALSE(h.engine.Seek(3000));
}

// Two files cut from one source at a sample that is no block boundary join through the
// engine's queue into exactly the source, and the file joined starts at its first sample.
TEST_F(FlacPlugin, FilesCutFromOneSourceJoinIntoExactlyIt) {
    const std::string base = g_dir + "/s16";
    ASSERT_EQ(RunCommand("sox " + base + ".wav " + base + "-a.wav trim 0 66227s && sox " + base + ".wav " + base +
                         "-b.wav trim 66227s && flac -s -f " + base + "-a.wav && flac -s -f " + base + "-b.wav"), 0);
    CaptureOptions options;
    options.next = base + "-b.flac";
    const CaptureResult r = PlayToPcm(base + "-a.flac", g_dir, options);
    EXPECT_TRUE(r.queued);
    EXPECT_TRUE(r.finished && !r.failed);
    EXPECT_EQ(r.tracks, 1);
    ASSERT_EQ(r.pcm.bytes.size(), g_16.expected.bytes.size());
    EXPECT_TRUE(r.pcm.bytes == g_16.expected.bytes);
}

// Rates no sound device plays come out at a fraction of theirs, with the tone, the level and the
// length kept, also after a seek; a tone above the new rate's range is filtered out, not folded in.
TEST_F(FlacPlugin, RatesBeyondTheDevicesArePlayedAtAFraction) {
    struct Row {
        int fileRate, frequency, heardRate, peak;
    } rows[] = {
        {705600, 1000, 352800, 16384},
        {768000, 1000, 384000, 16384},
        {1000000, 1000, 333333, 16384},
        {705600, 345600, 352800, 0},  // would fold to 7.2 kHz
    };
    for (const Row& row : rows) {
        const std::string name = g_dir + "/r" + std::to_string(row.fileRate) + "-" + std::to_string(row.frequency);
        SCOPED_TRACE(name);
        ASSERT_TRUE(WriteWav(name + ".wav", MakeTone(row.fileRate, 1, 0.5, row.frequency)));
        ASSERT_EQ(RunCommand("flac -s -f --lax -o " + name + ".flac " + name + ".wav"), 0);
        for (int seekMs : {-1, 250}) {
            CaptureOptions options;
            options.seekMs = seekMs;
            CaptureResult r = PlayToPcm(name + ".flac", g_dir, options);
            ASSERT_TRUE(r.opened && r.finished && !r.failed && r.captured);
            const PcmData& got = r.pcm;
            EXPECT_EQ(got.sampleRate, row.heardRate);
            const double seconds = seekMs < 0 ? 0.5 : 0.25;
            EXPECT_NEAR(static_cast<double>(got.Frames()), row.heardRate * seconds, 2);
            int crossings = 0, peak = 0;
            for (size_t i = 1; i < got.Frames(); ++i) crossings += got.Sample16(i - 1, 0) < 0 && got.Sample16(i, 0) >= 0;
            // Past the filter's first samples.
            for (size_t i = 64; i < got.Frames(); ++i) peak = std::max(peak, std::abs(int{got.Sample16(i, 0)}));
            if (row.peak > 0) {
                EXPECT_NEAR(crossings, row.frequency * seconds, row.frequency / 100 + 1);
            }
            EXPECT_NEAR(peak, row.peak, 1200) << "the level";
        }
    }
}

TEST_F(FlacPlugin, FormatDurationAndTags) {
    EngineHarness h;
    ASSERT_TRUE(h.engine.Open(WidePath(g_24.flac)));
    TrackInfo info;
    h.engine.GetTrackInfo(info);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 96000);
    EXPECT_EQ(info.duration, 2000);
    EXPECT_GT(info.bitrate, 0);
    ASSERT_TRUE(h.engine.Open(WidePath(g_16.flac)));
    EXPECT_EQ(h.engine.GetDuration(), 3000);

    TagInfo open{}, file{};
    ASSERT_TRUE(h.engine.GetTagInfo(open));
    ASSERT_TRUE(h.engine.ReadFileTags(WidePath(g_24.flac), file));
    for (const TagInfo* t : {&open, &file}) {
        EXPECT_EQ(t->title, L"Fl\u00fcsse \u266b");
        EXPECT_EQ(t->artist, L"Someone");        // key written in lower case
        EXPECT_EQ(t->album, L"First; Second");   // every value, the first first
        EXPECT_EQ(t->genre, L"Folk");
        EXPECT_EQ(t->comment, WidePath(kLongComment));
        EXPECT_EQ(t->year, 1999);
        EXPECT_EQ(t->track, 7);
    }
}

std::string Be24(size_t n) { return {char((n >> 16) & 0xFF), char((n >> 8) & 0xFF), char(n & 0xFF)}; }
std::string Le32(size_t n) { return {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char((n >> 24) & 0xFF)}; }

// A metadata block; its declared length `shortBy` bytes less than its body.
std::string Block(int type, const std::string& body, size_t shortBy = 0) {
    return std::string(1, char(type)) + Be24(body.size() - shortBy) + body;
}

std::string CommentBody(const std::vector<std::string>& comments) {
    std::string body = Le32(6) + "vendor" + Le32(comments.size());
    for (const std::string& c : comments) body += Le32(c.size()) + c;
    return body;
}

// The stream of `flac` with its metadata replaced: STREAMINFO, then `blocks` (the last marked so).
std::string WithBlocks(const std::string& flac, std::vector<std::string> blocks) {
    size_t at = 4;
    std::string streamInfo;
    for (bool last = false; !last && at + 4 <= flac.size();) {
        last = flac[at] & 0x80;
        const size_t length = (uint8_t(flac[at + 1]) << 16) | (uint8_t(flac[at + 2]) << 8) | uint8_t(flac[at + 3]);
        if ((flac[at] & 0x7F) == 0) streamInfo = flac.substr(at, 4 + length);
        at += 4 + length;
    }
    blocks.insert(blocks.begin(), streamInfo);
    blocks.back()[0] = char(blocks.back()[0] | 0x80);
    std::string out = "fLaC";
    for (const std::string& b : blocks) out += b;
    return out + flac.substr(at);
}

TEST_F(FlacPlugin, TagsAsFilesCarryThem) {
    const std::string flac = ReadFile(g_16.flac);
    const std::string longTitle(4118, 'T');
    const std::string tags = CommentBody({"TITLE=" + longTitle, "ARTIST=First Artist", "ALBUM=Album", "ARTIST=Second Artist"});
    auto be32 = [](size_t n) { return std::string(1, char((n >> 24) & 0xFF)) + Be24(n); };
    const std::string picture = be32(3) + be32(9) + "image/png" + be32(0) + be32(1) + be32(1) + be32(24) + be32(0) +
                                be32(200000) + std::string(200000, 'p');
    struct Row {
        const char* name;
        std::string bytes;
        std::wstring title, artist, album;
    } rows[] = {
        {"whole texts and several artists", WithBlocks(flac, {Block(4, tags)}), WidePath(longTitle),
         L"First Artist; Second Artist", L"Album"},
        {"two comment blocks: the first counts",
         WithBlocks(flac, {Block(4, CommentBody({"TITLE=One", "ARTIST=A"})), Block(4, CommentBody({"TITLE=Two"}))}),
         L"One", L"A", L""},
        {"a comment block declared too short",
         WithBlocks(flac, {Block(1, std::string(100, '\0')), Block(4, CommentBody({"TITLE=Short", "ALBUM=Block"}), 9)}),
         L"Short", L"", L"Block"},
    };
    EngineHarness h;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = g_dir + "/tags.flac";
        WriteFile(path, row.bytes);
        h.ExpectTagsByPathAndOpen(WidePath(path), row.title, row.artist, row.album);
        h.engine.Close();
    }

    // An embedded picture is no part of the audio's bitrate.
    TrackInfo plain, pictured;
    ASSERT_TRUE(h.engine.Open(WidePath(g_16.flac)));
    h.engine.GetTrackInfo(plain);
    const std::string withPicture = g_dir + "/picture.flac";
    WriteFile(withPicture, WithBlocks(flac, {Block(6, picture), Block(4, tags)}));
    ASSERT_TRUE(h.engine.Open(WidePath(withPicture)));
    h.engine.GetTrackInfo(pictured);
    EXPECT_GT(plain.bitrate, 100);
    EXPECT_NEAR(pictured.bitrate, plain.bitrate, 3);
}

TEST_F(FlacPlugin, OtherAndDamagedFilesAreHandledSafely) {
    const std::string wav = g_dir + "/s16.wav";
    std::string flac = ReadFile(g_16.flac);
    WriteFile(g_dir + "/cut.flac", flac.substr(0, flac.size() / 2));
    WriteFile(g_dir + "/header.flac", flac.substr(0, 60));
    std::string noisy = flac;
    for (size_t i = 9000; i < noisy.size(); i += 997) noisy[i] = static_cast<char>(noisy[i] ^ 0x5A);
    WriteFile(g_dir + "/noisy.flac", noisy);
    WriteFile(g_dir + "/garbage.flac", "fLaC" + std::string(300, '\x7f'));

    EngineHarness h;
    // Not FLAC: left to the built-in inputs.
    ASSERT_TRUE(h.engine.Open(WidePath(wav)));
    EXPECT_STREQ(h.engine.GetSource().name, "wav");
    TagInfo tags{};
    EXPECT_FALSE(h.engine.ReadFileTags(WidePath(wav), tags));
    EXPECT_FALSE(h.engine.Open(WidePath(g_dir + "/garbage.flac")));

    // Damaged FLAC opens and plays to an end without hanging.
    SetAudioBackend("null-fast");
    for (const char* name : {"cut.flac", "header.flac", "noisy.flac"}) {
        bool opened = h.engine.Open(WidePath(g_dir + "/" + name));
        if (std::string(name) != "header.flac") {
            EXPECT_TRUE(opened) << name;
        }
        if (!opened) continue;
        ASSERT_TRUE(h.engine.Play()) << name;
        EXPECT_TRUE(h.WaitForState(kStopped, 20000)) << name;
    }
}

TEST_F(FlacPlugin, TerminalPlayerFindsThePluginBesideIt) {
    std::string line = CaptureCommand("env -u VERSOLUNE_PLUGIN_PATH VERSOLUNE_HOME=" + g_dir + " " + BinaryDir() +
                                      "/versolune-play --info " + g_16.flac);
    EXPECT_NE(line.find("source=plugin"), std::string::npos) << line;
    EXPECT_NE(line.find("duration_ms=3000"), std::string::npos) << line;
}

}  // namespace

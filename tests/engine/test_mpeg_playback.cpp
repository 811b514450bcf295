// MPEG files played through the engine to a WAV file match a reference decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include <unistd.h>

#include "engine/input/mpeg_input.h"
#include "engine/player_engine.h"
#include "platform/message_sink.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "support/audio_compare.h"
#include "support/files_made_once.h"
#include "support/test_support.h"

namespace vl {
namespace {

using namespace std::string_literals;

std::string Fixture(const std::string& name) { return test::SourceDir() + "/tests/fixtures/" + name; }

struct Played {
    bool opened = false;
    bool sought = false;
    bool ended = false;
    intptr_t failed = -1;
    int duration = 0;
    int positionAfterSeek = -1;
    TrackInfo info;
    test::PcmData pcm;
    bool queued = false;        // the next file was taken to join
    int tracks = 0;             // WM_ENGINE_TRACK messages
    std::wstring pathAfterJoin;  // the open source once the join was heard
    int durationAfterJoin = 0;
};

// Plays path through wav-fast (with `next` queued to join it) and reads what was written.
Played Play(const std::string& path, bool scan = false, int seekMs = -1, const std::string& next = "",
            bool alwaysOpen = false) {
    Played r;
    static std::string home = [] {
        std::string dir = test::TempDir();
        setenv("VERSOLUNE_HOME", dir.c_str(), 1);
        return dir;
    }();
    static int runs = 0;
    std::string out = home + "/played" + std::to_string(++runs) + ".wav";
    SetAudioBackend("wav-fast:" + out);
    MessageQueue queue;
    {
        PlayerEngine engine;
        // Samples are compared with the reference decode: no loudness levelling.
        engine.SetReplayGain(ReplayGainSettings{kReplayGainOff});
        engine.SetNotifyWindow(&queue);
        OutputSettings settings;
        engine.GetOutputSettings(settings);
        settings.scanCompletely = scan ? 1 : 0;
        settings.alwaysOpenDev = alwaysOpen ? 1 : 0;
        engine.SetOutputSettings(settings);
        r.opened = engine.Open(WidePath(path));
        if (!r.opened) return r;
        r.duration = engine.GetDuration();
        engine.GetTrackInfo(r.info);
        // A refused seek plays from where the engine was.
        if (seekMs >= 0) r.sought = engine.Seek(seekMs);
        r.positionAfterSeek = engine.GetPosition();
        if (!engine.Play()) return r;
        if (!next.empty()) r.queued = engine.QueueNext(WidePath(next));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        Message m;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!queue.Get(m, 500)) continue;
            if (m.message == WM_ENGINE_TRACK && ++r.tracks == 1) {
                r.pathAfterJoin = engine.GetPath();
                r.durationAfterJoin = engine.GetDuration();
            }
            if (m.message == WM_ENGINE_STATE && m.wParam == kStopped) {
                r.ended = true;
                r.failed = m.lParam;
                break;
            }
        }
        engine.Close();
    }
    test::ReadWav(out, r.pcm);
    return r;
}

struct Row {
    const char* file;
    const char* reference;  // decoded by the reference decoder
};

class MpegPlayback : public testing::TestWithParam<Row> {};

TEST_P(MpegPlayback, MatchesTheReferenceDecoder) {
    const Row row = GetParam();
    test::PcmData ref;
    ASSERT_TRUE(test::ReferenceDecode(Fixture(row.reference), ref, true));
    Played p = Play(Fixture(row.file));
    ASSERT_TRUE(p.opened);
    ASSERT_TRUE(p.ended);
    EXPECT_EQ(p.failed, 0);
    EXPECT_EQ(p.pcm.channels, ref.channels);
    EXPECT_EQ(p.pcm.sampleRate, ref.sampleRate);
    EXPECT_EQ(p.info.channels, ref.channels);
    EXPECT_EQ(p.info.sampleRate, ref.sampleRate);
    const int spf = p.info.layer == 1 ? 384 : (p.info.layer == 3 && p.info.version != 1) ? 576 : 1152;
    // Sample for sample: the metadata frame and the encoder's delay and padding are left out
    // as the reference leaves them out, and every frame plays, the last one included.
    test::Alignment a = test::Align(ref, p.pcm, 3 * spf);
    EXPECT_GT(a.snrDb, 80.0) << "offset " << a.offset;
    EXPECT_EQ(a.offset, 0);
    EXPECT_EQ(p.pcm.Frames(), ref.Frames());
    double playedMs = p.pcm.Frames() * 1000.0 / p.pcm.sampleRate;
    // The length is what plays, tags and all (the frame walk counts the frames).
    EXPECT_NEAR(p.duration, playedMs, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MpegPlayback,
                         testing::Values(Row{"cbr_44k_stereo.mp3", "cbr_44k_stereo.mp3"},
                                         Row{"vbr_xing.mp3", "vbr_xing.mp3"},
                                         Row{"mpeg2_22k.mp3", "mpeg2_22k.mp3"},
                                         Row{"mpeg25_11k.mp3", "mpeg25_11k.mp3"},
                                         Row{"mpeg25_8k_mono.mp3", "mpeg25_8k_mono.mp3"},
                                         Row{"mono_44k.mp3", "mono_44k.mp3"},
                                         Row{"layer2.mp2", "layer2.mp2"},
                                         Row{"id3v2.mp3", "id3v2.mp3"},
                                         Row{"id3v1.mp3", "id3v1.mp3"},
                                         Row{"riff_wave_mp3.wav", "cbr_44k_stereo.mp3"}),
                         [](const testing::TestParamInfo<Row>& info) {
                             std::string name = info.param.file;
                             for (char& c : name) if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

std::string Id3v2(size_t bodyBytes) {
    std::string tag = "ID3\x03\x00\x00"s;
    for (int shift : {21, 14, 7, 0}) tag += char((bodyBytes >> shift) & 0x7F);
    return tag + test::Noise(bodyBytes, 99);
}

std::string ApeTag() {
    std::string items = test::Noise(200, 7);
    std::string footer = "APETAGEX"s + std::string("\xD0\x07\x00\x00", 4);
    uint32_t size = static_cast<uint32_t>(items.size() + 32);
    for (int i = 0; i < 4; ++i) footer += char((size >> (8 * i)) & 0xFF);
    footer += std::string(4, '\x01') + std::string(4, '\0') + std::string(8, '\0');
    return items + footer;
}

TEST(MpegPlaybackSeek, StartsAtTheSoughtFrameWithEstimateAndScan) {
    test::PcmData ref;
    ASSERT_TRUE(test::ReferenceDecode(Fixture("cbr_44k_stereo.mp3"), ref));
    const std::string audio = test::ReadFile(Fixture("cbr_44k_stereo.mp3"));
    const int plainMs = Play(Fixture("cbr_44k_stereo.mp3")).duration;
    ASSERT_GT(plainMs, 1500);
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"plain", audio},
        // Tags are not audio: neither the length nor a seek offset may count them.
        {"100 KB ID3v2 tag, APE and ID3v1 tags at the end",
         Id3v2(100000) + audio + ApeTag() + "TAG" + std::string(125, ' ')},
    };
    for (const Row& row : rows) {
        std::string path = test::TempDir() + "/seek.mp3";
        ASSERT_TRUE(test::WriteFile(path, row.bytes));
        for (bool scan : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (scan ? ", scan" : ", estimate"));
            Played p = Play(path, scan, 1000);
            ASSERT_TRUE(p.sought);
            ASSERT_TRUE(p.ended);
            EXPECT_EQ(p.failed, 0);
            EXPECT_NEAR(p.duration, plainMs, 30);
            // Decoding resumes within two frames of the target (the first frames after a jump
            // have no bit reservoir and are skipped).
            test::Alignment a = test::Align(ref, p.pcm, 3 * 1152, 44100);
            EXPECT_GE(a.offset, 44100 - 2 * 1152);
            EXPECT_LE(a.offset, 44100 + 2 * 1152);
            EXPECT_GT(test::SnrDb(ref, p.pcm, a.offset, a.offset + 1152), 80.0);
            EXPECT_EQ(long(p.pcm.Frames()), long(ref.Frames()) - a.offset);
        }
    }
}

// Tags at the end of a file, made byte by byte.
std::string ApeTagWith(const std::string& key, const std::string& value, bool header) {
    auto le32 = [](uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    // One binary item (flags bit 1), as cover art is stored.
    const std::string items = le32(static_cast<uint32_t>(value.size())) + le32(2) + key + '\0' + value;
    const uint32_t size = static_cast<uint32_t>(items.size() + 32);
    const uint32_t flags = header ? 0x80000000u : 0;
    auto part = [&](uint32_t extra) { return "APETAGEX"s + le32(2000) + le32(size) + le32(1) + le32(flags | extra) + std::string(8, '\0'); };
    return (header ? part(0x20000000u) : ""s) + items + part(0);
}

std::string Lyrics3v2(const std::string& text) {
    const std::string body = "LYRICSBEGIN"s + "LYR" + std::to_string(100000 + text.size()).substr(1) + text;
    return body + std::to_string(1000000 + body.size()).substr(1) + "LYRICS200";
}

// An ID3v2.4 tag with a footer, as appended at a file's end: one APIC frame holding `picture`.
std::string Id3v24WithFooter(const std::string& picture) {
    auto syncsafe = [](size_t n) {
        std::string s;
        for (int shift : {21, 14, 7, 0}) s += char((n >> shift) & 0x7F);
        return s;
    };
    const std::string apic = "\0image/jpeg\0\x03\0"s + picture;
    const std::string frames = "APIC"s + syncsafe(apic.size()) + "\0\0"s + apic;
    return "ID3\x04\x00\x10"s + syncsafe(frames.size()) + frames + "3DI\x04\x00\x10"s + syncsafe(frames.size());
}

std::string Id3v1(const std::string& title) {
    std::string tag = "TAG" + title;
    tag.resize(128, '\0');
    return tag;
}

TEST(MpegPlaybackTags, TagsAtTheEndAreNeitherHeardNorCounted) {
    // A 3 s file whose last half second is silence; binary tag items hold MPEG frames of the
    // same file (as cover art can look like audio). Each layout plays and measures exactly as
    // the bare file does, and its end stays silent.
    const std::string dir = test::TempDir();
    ASSERT_EQ(test::RunCommand("sox -q -n -r 44100 -c 2 -b 16 " + dir + "/src.wav synth 2.5 sine 440 vol 0.5 pad 0 0.5"), 0);
    ASSERT_EQ(test::RunCommand("lame --quiet -t -b 128 " + dir + "/src.wav " + dir + "/bare.mp3"), 0);
    const std::string audio = test::ReadFile(dir + "/bare.mp3");
    ASSERT_GT(audio.size(), 40000u);
    const std::string frames = audio.substr(4000, 20000);  // loud frames, not silence
    const Played bare = Play(dir + "/bare.mp3");
    ASSERT_TRUE(bare.ended);
    struct Row {
        const char* name;
        std::string tail;
    } rows[] = {
        {"ID3v1", Id3v1("Title")},
        {"APEv2 with header", ApeTagWith("Cover Art (Front)", frames, true)},
        {"APEv2 without header, ID3v1", ApeTagWith("Cover Art (Front)", frames, false) + Id3v1("Title")},
        {"APEv2, Lyrics3v2, ID3v1", ApeTagWith("Cover Art (Front)", frames, true) + Lyrics3v2("[00:01.00]la") + Id3v1("T")},
        {"Lyrics3v2, ID3v1", Lyrics3v2("[00:01.00]la la") + Id3v1("Title")},
        {"ID3v2.4 with a footer", Id3v24WithFooter(frames)},
        {"ID3v2.4 with a footer, ID3v1", Id3v24WithFooter(frames) + Id3v1("Title")},
    };
    for (const Row& row : rows) {
        const std::string path = dir + "/tagged.mp3";
        ASSERT_TRUE(test::WriteFile(path, audio + row.tail));
        for (bool scan : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (scan ? ", scan" : ", estimate"));
            const Played p = Play(path, scan);
            ASSERT_TRUE(p.ended);
            EXPECT_EQ(p.failed, 0);
            EXPECT_EQ(p.duration, bare.duration);
            EXPECT_EQ(p.pcm.Frames(), bare.pcm.Frames());
            int peak = 0;
            for (size_t f = p.pcm.Frames() > 17640 ? p.pcm.Frames() - 17640 : 0; f < p.pcm.Frames(); ++f)
                peak = std::max(peak, std::abs(int{p.pcm.Sample16(f, 0)}));
            EXPECT_LT(peak, 100) << "the last 0.4 s are not silent";
        }
    }
}

TEST(MpegPlaybackSeek, ZerosAfterTheAudioAreNoPartOfItsLength) {
    // A seek into them is refused and leaves playback where it was.
    test::PcmData ref;
    ASSERT_TRUE(test::ReferenceDecode(Fixture("cbr_44k_stereo.mp3"), ref));
    std::string path = test::TempDir() + "/junk_after.mp3";
    ASSERT_TRUE(test::WriteFile(path, test::ReadFile(Fixture("cbr_44k_stereo.mp3")) + std::string(200000, '\0')));
    Played p = Play(path, false, 6000);
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.duration, int(ref.Frames() * 1000 / 44100));
    EXPECT_FALSE(p.sought);
    ASSERT_TRUE(p.ended);
    EXPECT_EQ(p.failed, 0);
    test::Alignment a = test::Align(ref, p.pcm, 3 * 1152, 0);
    EXPECT_EQ(a.offset, 0);
    EXPECT_EQ(p.pcm.Frames(), ref.Frames());
}

TEST(MpegPlaybackHostile, GarbageAfterAHeaderPairEndsQuietly) {
    // Three good frame headers open the file; the rest is noise the decoder has to skip.
    std::string bytes;
    std::string frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    bytes = frame + frame + frame;
    bytes += test::Noise(60000, 12345);
    std::string path = test::TempDir() + "/noise.mp3";
    test::WriteFile(path, bytes);
    Played p = Play(path);
    ASSERT_TRUE(p.opened);
    EXPECT_TRUE(p.ended);
    EXPECT_EQ(p.failed, 0);
}

// Files made by lame from sources made by sox, once per build tree.
class Encoded {
public:
    static const Encoded& Get() {
        static Encoded encoded;
        return encoded;
    }
    std::string dir = test::TempDir();

    // A source of `seconds` seconds: pink noise swelling and fading (so that a VBR encoder
    // varies its frames) over a sweep, the same on every run; its path.
    std::string Source(const std::string& name, int rate, int channels, int seconds) const {
        test::MakeFilesOnce(SourceCommand(name, rate, channels, seconds), dir);
        return dir + "/" + name + ".wav";
    }
    // `source` is a path Source gave.
    std::string Lame(const std::string& name, const std::string& source, const std::string& options) const {
        const std::string path = dir + "/" + name + ".mp3";
        if (!test::ReadFile(path).empty()) return path;
        const auto made = sources_.find(source);
        if (made != sources_.end())
            test::MakeFilesOnce(made->second + " && lame --quiet " + options + " \"$OUT/" + made->first.substr(dir.size() + 1) +
                                    "\" \"$OUT/" + name + ".mp3\"",
                                dir);
        else
            test::RunCommand("lame --quiet " + options + " " + source + " " + path);
        return path;
    }

private:
    std::string SourceCommand(const std::string& name, int rate, int channels, int seconds) const {
        const std::string command = "sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                    " -b 16 \"$OUT/" + name + ".wav\" synth " + std::to_string(seconds) +
                                    " pinknoise synth " + std::to_string(seconds) + " sine amod 0.3 100 synth " +
                                    std::to_string(seconds) + " sine mix 200-2000 vol 0.7 2>/dev/null";
        sources_[dir + "/" + name + ".wav"] = command;
        return command;
    }
    mutable std::map<std::string, std::string> sources_;  // path -> the command that makes it
};

// The same file without its first frame (the encoder's metadata frame).
std::string WithoutFirstFrame(const std::string& path) {
    std::string bytes = test::ReadFile(path);
    MpegHeader h;
    if (bytes.size() < 4 || !ParseHeader(reinterpret_cast<const uint8_t*>(bytes.data()), h)) return "";
    std::string out = path.substr(0, path.size() - 4) + "-untagged.mp3";
    test::WriteFile(out, bytes.substr(static_cast<size_t>(h.frameLength)));
    return out;
}

TEST(MpegGapless, LameFilesDecodeToTheirSourceSampleForSample) {
    const Encoded& e = Encoded::Get();
    const std::string stereo = e.Source("stereo", 44100, 2, 4);
    const std::string mono = e.Source("mono22", 22050, 1, 4);
    const std::string cbr = e.Lame("cbr", stereo, "-b 128");
    struct Row {
        const char* name;
        std::string path;
        std::string source;  // empty: no LAME tag, the file plays every frame
    } rows[] = {
        {"cbr 128", cbr, stereo},
        {"vbr V2", e.Lame("v2", stereo, "-V2"), stereo},
        {"abr 96", e.Lame("abr", stereo, "--abr 96 --resample 44.1"), stereo},
        {"mpeg-2 mono", e.Lame("mono22", mono, "-b 64"), mono},
        {"no metadata frame", e.Lame("notag", stereo, "-b 128 -t"), ""},
        {"300 KB ID3v2 cover", e.dir + "/cover.mp3", stereo},
        {"20 KB of junk first", e.dir + "/junk.mp3", stereo},
    };
    ASSERT_TRUE(test::WriteFile(rows[5].path, Id3v2(300000) + test::ReadFile(cbr)));
    ASSERT_TRUE(test::WriteFile(rows[6].path, test::Noise(20000, 5) + test::ReadFile(cbr)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::PcmData ref, source;
        ASSERT_TRUE(test::ReferenceDecode(row.path, ref, true));
        Played p = Play(row.path);
        ASSERT_TRUE(p.opened);
        ASSERT_TRUE(p.ended);
        if (!row.source.empty()) {
            ASSERT_TRUE(test::ReadWav(row.source, source));
            EXPECT_EQ(p.pcm.Frames(), source.Frames());
            EXPECT_EQ(p.duration, int(source.Frames() * 1000 / source.sampleRate));
        }
        EXPECT_EQ(p.pcm.Frames(), ref.Frames());
        EXPECT_GT(test::SnrDb(ref, p.pcm, 0), 80.0);
    }
}

TEST(MpegSeekVbr, SeeksStartOnTheTargetSampleWithAndWithoutTheXingFrame) {
    const Encoded& e = Encoded::Get();
    const std::string tagged = e.Lame("long", e.Source("long", 44100, 2, 180), "-V2");
    const std::string untagged = WithoutFirstFrame(tagged);
    for (const std::string& path : {tagged, untagged}) {
        SCOPED_TRACE(path);
        test::PcmData ref;
        ASSERT_TRUE(test::ReferenceDecode(path, ref, true));
        for (int ms : {20000, 95000, 170000}) {
            SCOPED_TRACE(ms);
            Played p = Play(path, false, ms);
            ASSERT_TRUE(p.sought);
            ASSERT_TRUE(p.ended);
            EXPECT_EQ(p.duration, int(ref.Frames() * 1000 / 44100));
            EXPECT_EQ(p.positionAfterSeek, ms);
            // What plays from the seek on is the reference from the target sample on.
            const long target = 44100L * ms / 1000;
            EXPECT_EQ(long(p.pcm.Frames()), long(ref.Frames()) - target);
            EXPECT_GT(test::SnrDb(ref, p.pcm, target, size_t(target), 44100), 80.0);
        }
    }
}

// A loud part after a quiet one: the encoder saves its bit reservoir over the small quiet
// frames and the loud frames reach far back into it, across many frame headers.
TEST(MpegSeekVbr, SeeksJustAfterQuietFramesHaveTheWholeBitReservoir) {
    const Encoded& e = Encoded::Get();
    const std::string source = e.dir + "/quiet-loud.wav";
    ASSERT_EQ(test::RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + e.dir + "/quiet.wav synth 2 whitenoise vol 0.002 && "
                               "sox -R -n -r 44100 -c 2 -b 16 " + e.dir + "/loud.wav synth 2 whitenoise vol 0.9 && "
                               "sox " + e.dir + "/quiet.wav " + e.dir + "/loud.wav " + source + " 2>/dev/null"),
              0);
    const std::string path = e.Lame("quiet-loud", source, "-V2");
    test::PcmData ref;
    ASSERT_TRUE(test::ReferenceDecode(path, ref, true));
    // One seek every few milliseconds across the change, so that each frame near it is the target.
    for (int ms = 1900; ms < 2200; ms += 7) {
        SCOPED_TRACE(ms);
        Played p = Play(path, false, ms);
        ASSERT_TRUE(p.sought);
        ASSERT_TRUE(p.ended);
        const long target = 44100L * ms / 1000;
        ASSERT_EQ(long(p.pcm.Frames()), long(ref.Frames()) - target);
        EXPECT_GT(test::SnrDb(ref, p.pcm, target, size_t(target), 11025), 80.0);
    }
}

// The largest step between neighbouring second differences of the left channel in [from, to).
int MaxSecondDifference(const test::PcmData& pcm, size_t from, size_t to) {
    int most = 0;
    for (size_t i = std::max<size_t>(from, 2); i < std::min(to, pcm.Frames()); ++i)
        most = std::max(most, std::abs(pcm.Sample16(i, 0) - 2 * pcm.Sample16(i - 1, 0) + pcm.Sample16(i - 2, 0)));
    return most;
}

TEST(MpegGapless, TwoFilesCutFromOneToneJoinWithoutAGap) {
    const Encoded& e = Encoded::Get();
    const std::string tone = e.dir + "/tone.wav";
    ASSERT_TRUE(test::WriteWav(tone, test::MakeTone(44100, 2, 5.0, 440.0)));
    const long cut = 123457;  // not on a frame boundary
    ASSERT_EQ(test::RunCommand("sox " + tone + " " + e.dir + "/first.wav trim 0 " + std::to_string(cut) +
                               "s && sox " + tone + " " + e.dir + "/second.wav trim " + std::to_string(cut) + "s"),
              0);
    const std::string first = e.Lame("first", e.dir + "/first.wav", "-V2");
    const std::string second = e.Lame("second", e.dir + "/second.wav", "-V2");
    test::PcmData a, b;
    ASSERT_TRUE(test::ReferenceDecode(first, a, true));
    ASSERT_TRUE(test::ReferenceDecode(second, b, true));
    ASSERT_EQ(long(a.Frames()), cut);
    for (bool alwaysOpen : {false, true}) {
        SCOPED_TRACE(alwaysOpen ? "always open" : "closed between runs");
        Played p = Play(first, false, -1, second, alwaysOpen);
        ASSERT_TRUE(p.queued);
        ASSERT_TRUE(p.ended);
        EXPECT_EQ(p.failed, 0);
        EXPECT_EQ(p.tracks, 1);
        EXPECT_EQ(p.pathAfterJoin, WidePath(second));
        EXPECT_EQ(p.durationAfterJoin, int(b.Frames() * 1000 / 44100));
        // Not a sample added or lost: the two decodes one after the other.
        ASSERT_EQ(p.pcm.Frames(), a.Frames() + b.Frames());
        EXPECT_GT(test::SnrDb(a, p.pcm, 0), 80.0);
        test::PcmData rest = p.pcm;
        rest.bytes.erase(rest.bytes.begin(), rest.bytes.begin() + long(a.bytes.size()));
        EXPECT_GT(test::SnrDb(b, rest, 0), 80.0);
        // No click: the join bends the wave no more than the tone itself does.
        const size_t join = a.Frames();
        EXPECT_LE(MaxSecondDifference(p.pcm, join - 64, join + 64), MaxSecondDifference(p.pcm, 44100, 3 * 44100) + 8);
    }
    // The terminal player queues the next file of its list the same way.
    const std::string out = e.dir + "/joined.wav";
    const std::string printed = test::CaptureCommand("VERSOLUNE_HOME=" + e.dir + " " + test::BinaryDir() +
                                                     "/versolune-play --replaygain off --audio wav-fast:" + out + " " + first + " " +
                                                     second);
    EXPECT_NE(printed.find("track " + second), std::string::npos) << printed;
    test::PcmData played;
    ASSERT_TRUE(test::ReadWav(out, played));
    EXPECT_EQ(played.Frames(), a.Frames() + b.Frames());
}

TEST(TerminalPlayer, SeeksAndStopsAtTheDecodedPositionOrSaysTheSeekIsPastTheEnd) {
    const Encoded& e = Encoded::Get();
    const std::string cbr = e.Lame("cbr", e.Source("stereo", 44100, 2, 4), "-b 128");
    const std::string out = e.dir + "/stopped.wav";
    const std::string play = "VERSOLUNE_HOME=" + e.dir + " " + test::BinaryDir() + "/versolune-play -q --replaygain off --audio wav-fast:" + out;
    // The fast backend plays ahead of any clock: the stop is where the decoding got to.
    ASSERT_EQ(test::RunCommand(play + " --seek 1000 --stop-after 2500 " + cbr), 0);
    test::PcmData played, ref;
    ASSERT_TRUE(test::ReadWav(out, played));
    ASSERT_TRUE(test::ReferenceDecode(cbr, ref, true));
    EXPECT_EQ(played.Frames(), 66150u);
    EXPECT_GT(test::SnrDb(ref, played, 44100), 80.0);
    int status = 0;
    const std::string said = test::CaptureCommand(play + " --seek 4000 " + cbr + " 2>&1", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(said.find("cannot seek to 4000 ms"), std::string::npos) << said;
}

TEST(MpegSeekVbr, ASeekPastTheAudioOfAHugeSparseFileIsRefused) {
    const Encoded& e = Encoded::Get();
    const std::string path = e.dir + "/sparse.mp3";
    ASSERT_TRUE(test::WriteFile(path, test::ReadFile(e.Lame("cbr", e.Source("stereo", 44100, 2, 4), "-b 128"))));
    ASSERT_EQ(truncate(path.c_str(), 5LL << 30), 0);
    PlayerEngine engine;
    ASSERT_TRUE(engine.Open(WidePath(path)));
    // The length is the audio's: the walk stops where the frames stop.
    EXPECT_NEAR(engine.GetDuration(), 4000, 30);
    EXPECT_FALSE(engine.Seek(20000000));
    EXPECT_FALSE(engine.Seek(5000));
    EXPECT_TRUE(engine.Seek(3000));
}

}  // namespace
}  // namespace vl

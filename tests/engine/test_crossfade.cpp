// Crossfade: the end of a track and the start of the next overlap with equal-power curves, so
// two tones keep their summed power through the overlap; an album in order joins without one,
// and a next track that does not come leaves the ending one whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/clock.h"
#include "platform/text.h"
#include "support/engine_capture.h"
#include "support/engine_harness.h"
#include "support/plugin_fixture.h"
#include "support/pulse_server.h"
#include "support/test_support.h"
#include "support/wav_file.h"
#include "allocation_count.h"

using namespace vl;
using namespace vl::test;

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 4.0;
constexpr size_t kFrames = static_cast<size_t>(kRate * kSeconds);
std::string g_dir;

std::string Path(const std::string& name) { return g_dir + "/" + name; }

// RMS of both channels of frames [from, from + count), in dB of full scale.
double RmsDb(const PcmData& pcm, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i)
        for (int c = 0; c < pcm.channels; ++c) sum += std::pow(pcm.Sample16(i, c) / 32768.0, 2);
    return 10 * std::log10(sum / static_cast<double>(count * static_cast<size_t>(pcm.channels)) + 1e-12);
}

class CrossfadeTest : public PluginTest {
protected:
    static void SetUpTestSuite() {
        g_dir = TempDir();
        // Two tones of one level; over 50 ms both are whole periods, so they add as powers.
        ASSERT_TRUE(WriteWav(Path("a.wav"), MakeTone(kRate, 2, kSeconds, 440.0, 0, 0, 0.3)));
        ASSERT_TRUE(WriteWav(Path("b.wav"), MakeTone(kRate, 2, kSeconds, 660.0, 0, 0, 0.3)));
        // (lame at its default rate plays a tone half a decibel low)
        ASSERT_EQ(RunCommand("cd " + g_dir + " && flac -s -f a.wav b.wav && oggenc -Q -q 6 a.wav b.wav && "
                             "lame --quiet --noreplaygain -b 320 a.wav a.mp3 && lame --quiet --noreplaygain -b 320 b.wav b.mp3 && "
                             "for t in a b; do ffmpeg -v error -y -i $t.wav -c:a aac -b:a 256k $t.m4a && "
                             "ffmpeg -v error -y -i $t.wav -c:a wavpack $t.wv || exit 1; done"),
                  0);
    }
    const std::string& Home() const override { return g_dir; }

    CaptureResult Play(int seconds, bool fade, const std::string& next = "b.flac", const std::string& first = "a.flac") {
        CaptureOptions options;
        options.beforePlay = [&](PlayerEngine& engine) {
            OutputSettings output;
            output.crossfadeSeconds = seconds;
            ASSERT_TRUE(engine.SetOutputSettings(output));
            ASSERT_TRUE(engine.QueueNext(WidePath(Path(next)), fade));
            // A next track that vanished before its turn does not come.
            if (next.rfind("gone", 0) == 0) std::remove(Path(next).c_str());
        };
        CaptureResult r = PlayToPcm(Path(first), g_dir, options);
        EXPECT_TRUE(r.opened && r.finished && r.captured);
        return r;
    }
};

TEST_F(CrossfadeTest, TwoTonesKeepTheirPowerAcrossTheOverlap) {
    struct Row {
        const char *first, *next;
        int seconds;
    } rows[] = {{"a.flac", "b.flac", 1}, {"a.flac", "b.flac", 3}, {"a.ogg", "b.ogg", 3}, {"a.wav", "b.wav", 3},
                // files of two kinds, each played by its own input
                {"a.ogg", "b.flac", 3}, {"a.mp3", "b.ogg", 3}, {"a.flac", "b.mp3", 2}, {"a.wav", "b.ogg", 3},
                {"a.ogg", "b.wav", 3}, {"a.flac", "b.wav", 2}, {"a.mp3", "b.wav", 1},
                // files of two plug-ins, and the FFmpeg plug-in's own
                {"a.flac", "b.wv", 2}, {"a.wv", "b.flac", 3}, {"a.m4a", "b.m4a", 3}};
    for (const Row& row : rows) {
        const int seconds = row.seconds;
        SCOPED_TRACE(std::string(row.first) + " to " + row.next + ", " + std::to_string(seconds) + " s");
        const CaptureResult r = Play(seconds, true, row.next, row.first);
        EXPECT_EQ(r.tracks, 1);
        const size_t overlap = static_cast<size_t>(seconds) * kRate;
        ASSERT_EQ(r.pcm.Frames(), 2 * kFrames - overlap);
        const double level = RmsDb(r.pcm, 0, kRate / 2);
        EXPECT_NEAR(level, 20 * std::log10(0.3 / std::sqrt(2.0)), 0.1);
        const size_t window = kRate / 20;
        double lowest = level, highest = level;
        for (size_t at = 0; at + window <= r.pcm.Frames(); at += window / 2) {
            const double db = RmsDb(r.pcm, at, window);
            lowest = std::min(lowest, db);
            highest = std::max(highest, db);
        }
        EXPECT_GT(lowest, level - 1.0);
        EXPECT_LT(highest, level + 1.0);
        // Midway through the overlap both tones sound, each 3 dB down.
        const size_t middle = kFrames - overlap / 2 - window / 2;
        EXPECT_NEAR(RmsDb(r.pcm, middle, window), level, 0.2);
    }
}

TEST_F(CrossfadeTest, AlbumInOrderAndAMissingNextKeepEveryFrame) {
    PcmData a, b;
    ASSERT_TRUE(ReadWav(Path("a.wav"), a) && ReadWav(Path("b.wav"), b));
    // Lossless files of one input, and of two plug-ins (FLAC's and FFmpeg's WavPack).
    const struct {
        const char *first, *next;
    } rows[] = {{"flac", "flac"}, {"wav", "wav"}, {"flac", "wv"}, {"wv", "flac"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " to " + row.next);
        const std::string first = std::string("a.") + row.first, ext = std::string(".") + row.next;
        // The gapless join, no overlap: both files whole, one after the other.
        const CaptureResult album = Play(3, false, "b" + ext, first);
        EXPECT_EQ(album.tracks, 1);
        ASSERT_EQ(album.pcm.bytes.size(), a.bytes.size() + b.bytes.size());
        EXPECT_TRUE(std::equal(a.bytes.begin(), a.bytes.end(), album.pcm.bytes.begin()));
        EXPECT_TRUE(std::equal(b.bytes.begin(), b.bytes.end(), album.pcm.bytes.begin() + static_cast<long>(a.bytes.size())));
        ASSERT_EQ(RunCommand("cp " + Path("b" + ext) + " " + Path("gone" + ext)), 0);
        const CaptureResult alone = Play(3, true, "gone" + ext, first);
        EXPECT_EQ(alone.tracks, 0);
        ASSERT_EQ(alone.pcm.Frames(), kFrames);
        // The held end plays as it was.
        EXPECT_TRUE(alone.pcm.bytes == a.bytes);
    }
}

// A file of another rate, channel count or depth does not join: it would play in the open one's
// format. The FFmpeg plug-in plays AAC 32 bits wide, the FLAC plug-in these files 16.
TEST_F(CrossfadeTest, AFileOfAnotherFormatDoesNotJoin) {
    PcmData deep = MakeTone(kRate, 2, 0.5, 660.0, 0, 0, 0.3);
    ASSERT_TRUE(WriteWav(Path("c16.wav"), deep));
    ASSERT_EQ(RunCommand("cd " + g_dir + " && sox c16.wav -b 24 c24.wav && sox c16.wav -r 48000 c48k.wav && sox c16.wav -c 1 c1.wav && "
                         "flac -s -f c48k.wav && ffmpeg -v error -y -i c1.wav -c:a wavpack c1.wv"), 0);
    struct Row {
        const char *first, *next;
        bool joins;
    } rows[] = {{"a.wav", "c16.wav", true},  {"a.wav", "c24.wav", false},  {"a.wav", "c48k.wav", false},
                {"a.wav", "c1.wav", false},  {"a.flac", "b.wv", true},     {"a.flac", "b.m4a", false},
                {"a.wv", "c48k.flac", false}, {"a.m4a", "b.flac", false}, {"a.flac", "c1.wv", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " to " + row.next);
        EngineHarness h;
        ASSERT_TRUE(h.engine.Open(WidePath(Path(row.first))));
        EXPECT_EQ(h.engine.QueueNext(WidePath(Path(row.next)), true), row.joins);
    }
}

// A file and the one queued to join it.
struct JoinPair {
    const char *first, *next;
};

// The decode path allocates nothing while it plays, also where it goes on into the next file:
// what that file needs is made when it is queued.
TEST_F(CrossfadeTest, AJoinAllocatesNothingWhilePlaying) {
    if (!AllocationsCounted()) GTEST_SKIP() << "a sanitizer's allocator";
    // Counts the decode thread's allocations from the first sound it hands on to the last (both
    // files are kFrames long); what ends the run after that is not playing.
    struct Sounds : PcmTap {
        void Take(const uint8_t*, uint32_t bytes, int bits, int channels, int) override {
            handed += bytes / static_cast<uint32_t>(bits / 8 * channels);
            CountAllocationsOnThisThread(handed < 2 * kFrames);
        }
        size_t handed = 0;
    } tap;
    const JoinPair rows[] = {{"a.wav", "b.mp3"}, {"a.flac", "b.mp3"}, {"a.mp3", "b.mp3"},
                             {"a.wav", "b.wav"}, {"a.mp3", "b.ogg"}, {"a.flac", "b.wv"}};
    for (const JoinPair& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " to " + row.next);
        // The decode thread's posts to the window (peaks, the join heard) are counted with it.
        EngineHarness h;
        tap.handed = 0;
        h.engine.SetPcmTap(&tap);
        ASSERT_TRUE(h.engine.Open(WidePath(Path(row.first))));
        ASSERT_TRUE(h.engine.QueueNext(WidePath(Path(row.next)), false));
        ResetAllocationCount();
        ASSERT_TRUE(h.engine.Play());
        ASSERT_TRUE(h.WaitForState(kStopped, 20000));
        EXPECT_EQ(std::count_if(h.seen.begin(), h.seen.end(), [](const Message& m) { return m.message == WM_ENGINE_TRACK; }), 1);
        EXPECT_EQ(tap.handed, 2 * kFrames);
        EXPECT_EQ(CountedAllocations(), 0u);
        h.engine.Close();
    }
}

// Rising zero crossings of the left channel in frames [from, from + count).
int Crossings(const PcmData& pcm, size_t from, size_t count) {
    int n = 0;
    for (size_t i = from + 1; i < from + count; ++i) n += pcm.Sample16(i - 1, 0) < 0 && pcm.Sample16(i, 0) >= 0;
    return n;
}

// A seek while the first track is still heard but the decoder has gone on into the next plays
// the first from there and then the next whole, from its first frame: a next file of the same
// input or of another one.
// Each pair is a test of its own: each plays in real time.
void PrintTo(const JoinPair& pair, std::ostream* out) { *out << pair.first << " to " << pair.next; }
// "a.ogg" to "b.flac": "oggToflac"
std::string PairText(const std::string& first, const std::string& next) {
    return first.substr(first.find('.') + 1) + "To" + next.substr(next.find('.') + 1);
}
std::string PairName(const ::testing::TestParamInfo<JoinPair>& info) { return PairText(info.param.first, info.param.next); }
// Plays with the next file queued and the decoder two seconds ahead of what is heard, so that
// the join is made long before it is heard.
CaptureOptions JoinedFarAhead(const std::string& next) {
    CaptureOptions options;
    options.realTime = true;
    options.beforePlay = [next](PlayerEngine& engine) {
        OutputSettings output;
        output.bufferLenMs = 2000;
        ASSERT_TRUE(engine.SetOutputSettings(output));
        ASSERT_TRUE(engine.QueueNext(WidePath(Path(next)), false));
    };
    return options;
}

// Waits until 2.7 s of the first file have been heard (at most 8 s).
void HeardNearTheJoin(PlayerEngine& engine) {
    const uint32_t start = GetTickCount();
    while (engine.GetPosition() < 2700 && GetTickCount() - start < 8000) Sleep(20);
}

class CrossfadeSeekBeforeAJoin : public CrossfadeTest, public ::testing::WithParamInterface<JoinPair> {};

TEST_P(CrossfadeSeekBeforeAJoin, IsHeardGoesBackToTheFirst) {
    const JoinPair& row = GetParam();
    CaptureOptions options = JoinedFarAhead(row.next);
    int heardAtSeek = 0;
    options.whilePlaying = [&heardAtSeek, &row](PlayerEngine& engine) {
        HeardNearTheJoin(engine);
        EXPECT_EQ(engine.GetPath(), WidePath(Path(row.first)));
        heardAtSeek = engine.GetPosition();
        EXPECT_TRUE(engine.Seek(3000));
    };
    const CaptureResult r = PlayToPcm(Path(row.first), g_dir, options);
    ASSERT_TRUE(r.opened && r.finished && !r.failed && r.captured);
    EXPECT_EQ(r.tracks, 1);
    // What was heard before the seek, the first track's last second and the next one: nothing else.
    EXPECT_NEAR(static_cast<double>(r.pcm.Frames()) / kRate, heardAtSeek / 1000.0 + 1 + kSeconds, 0.3);
    ASSERT_GT(r.pcm.Frames(), kFrames + kRate);
    const size_t next = r.pcm.Frames() - kFrames, half = kRate / 2;
    EXPECT_NEAR(Crossings(r.pcm, next - half, half), 220, 2);  // the first track's 440 Hz
    EXPECT_NEAR(Crossings(r.pcm, next, half), 330, 2);         // then the next one's 660 Hz
}

INSTANTIATE_TEST_SUITE_P(Pairs, CrossfadeSeekBeforeAJoin,
                         ::testing::Values(JoinPair{"a.ogg", "b.flac"}, JoinPair{"a.ogg", "b.ogg"},
                                           JoinPair{"a.wav", "b.wav"}, JoinPair{"a.mp3", "b.mp3"},
                                           JoinPair{"a.flac", "b.wv"}),
                         PairName);

// Whether this process holds path open.
bool HeldOpen(const std::string& path) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error))
        if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
    return false;
}

// A join the decoder has made but that is not heard yet is taken back when another file (here
// the track heard itself, as a held song repeats) or none is queued instead: the file taken
// back is let go and never reaches the device, and the track heard plays on whole.
struct TakenBack {
    const char *first, *next, *instead;  // instead "": nothing queued
};
void PrintTo(const TakenBack& row, std::ostream* out) { *out << row.first << " to " << row.next << ", then '" << row.instead << "'"; }
class CrossfadeJoinTakenBack : public CrossfadeTest, public ::testing::WithParamInterface<TakenBack> {};

TEST_P(CrossfadeJoinTakenBack, BeforeItIsHeardIsNeverHeard) {
    const TakenBack& row = GetParam();
    const int tracks = *row.instead ? 1 : 0;
    CaptureOptions options = JoinedFarAhead(row.next);
    options.whilePlaying = [&row](PlayerEngine& engine) {
        HeardNearTheJoin(engine);
        EXPECT_EQ(engine.QueueNext(*row.instead ? WidePath(Path(row.instead)) : std::wstring(), false), *row.instead != 0);
        EXPECT_EQ(engine.GetPath(), WidePath(Path(row.first)));
        EXPECT_FALSE(HeldOpen(Path(row.next)));
    };
    const CaptureResult r = PlayToPcm(Path(row.first), g_dir, options);
    ASSERT_TRUE(r.opened && r.finished && !r.failed && r.captured);
    EXPECT_EQ(r.tracks, tracks);
    EXPECT_NEAR(static_cast<double>(r.pcm.Frames()) / kRate, kSeconds * (1 + tracks), 0.3);
    // The first track's 440 Hz throughout, never the 660 Hz of the file taken back.
    const size_t half = kRate / 2;
    for (size_t at = 0; at + half <= r.pcm.Frames(); at += half) EXPECT_NEAR(Crossings(r.pcm, at, half), 220, 2) << at;
}

// "a.wav", "b.wav", "": "wavTowavThenNothing"
std::string TakenBackName(const ::testing::TestParamInfo<TakenBack>& info) {
    return PairText(info.param.first, info.param.next) + (*info.param.instead ? "ThenTheTrackHeard" : "ThenNothing");
}

INSTANTIATE_TEST_SUITE_P(Instead, CrossfadeJoinTakenBack,
                         ::testing::Values(TakenBack{"a.wav", "b.wav", "a.wav"}, TakenBack{"a.wav", "b.wav", ""},
                                           TakenBack{"a.flac", "b.wv", "a.flac"}, TakenBack{"a.flac", "b.wv", ""}),
                         TakenBackName);

// What was heard ends with a short fade: full level half a second before the end, a slope
// through the levels between, no cut at full level.
void ExpectAShortFadeAtTheEnd(const PcmData& pcm) {
    size_t begin = 0, end = pcm.Frames();
    while (begin < end && pcm.Sample16(begin, 0) == 0 && pcm.Sample16(begin, 1) == 0) ++begin;
    while (end > begin && pcm.Sample16(end - 1, 0) == 0 && pcm.Sample16(end - 1, 1) == 0) --end;
    ASSERT_GT(end - begin, static_cast<size_t>(kRate / 2));
    ASSERT_LT(end - begin, kFrames / 2);  // it stopped early
    const size_t ms = kRate / 1000;
    const double full = RmsDb(pcm, begin + 300 * ms, 50 * ms);
    EXPECT_NEAR(full, 20 * std::log10(0.3 / std::sqrt(2.0)), 0.5);
    EXPECT_NEAR(RmsDb(pcm, end - 500 * ms, 20 * ms), full, 1.0);
    int between = 0;  // 10 ms stretches of the last 300 on the way down
    for (size_t k = 1; k <= 30; ++k) {
        const double db = RmsDb(pcm, end - k * 10 * ms, 10 * ms);
        between += db < full - 3 && db > full - 12;
    }
    EXPECT_GE(between, 2);
    EXPECT_LT(RmsDb(pcm, end - 10 * ms, 10 * ms), full - 15);  // no cut at full level
}

void SkipAfterAWhile(PlayerEngine& engine) {
    Sleep(800);
    engine.FadeOutAndStop(PlayerEngine::kSkipFadeMs);
}

// A skip never overlaps: what is heard fades out over a short time instead of stopping dead.
TEST_F(CrossfadeTest, ASkipFadesOutShortly) {
    CaptureOptions options;
    options.realTime = true;
    options.whilePlaying = SkipAfterAWhile;
    const CaptureResult r = PlayToPcm(Path("a.flac"), g_dir, options);
    ASSERT_TRUE(r.opened && r.captured);
    ExpectAShortFadeAtTheEnd(r.pcm);
}

// A sound server holds a quarter of a second the volume no longer reaches and takes a tenth at
// a time: the fade is still heard whole, a slope, before the stop.
TEST_F(CrossfadeTest, ASkipFadesOutShortlyOnTheSoundServer) {
    if (!PulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed: the sound-server tests need it";
    PulseServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    MonitorRecording recording(server);
    ASSERT_TRUE(recording.Started());
    SetAudioBackend("pulse");
    {
        EngineHarness h;
        ASSERT_TRUE(h.engine.Open(WidePath(Path("a.flac"))));
        ASSERT_TRUE(h.engine.Play());
        SkipAfterAWhile(h.engine);
        Sleep(300);  // the monitor's own delay
        h.engine.Close();
    }
    recording.Stop();
    const std::string bytes = recording.Bytes();
    PcmData heard;
    heard.channels = 2;
    heard.sampleRate = kRate;
    heard.bits = 16;
    heard.bytes.assign(bytes.begin(), bytes.end());
    ExpectAShortFadeAtTheEnd(heard);
}

}  // namespace

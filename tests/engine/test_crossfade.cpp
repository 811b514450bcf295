// Crossfade: the end of a track and the start of the next overlap with equal-power curves, so
// two tones keep their summed power through the overlap; an album in order joins without one,
// and a next track that does not come leaves the ending one whole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/clock.h"
#include "platform/text.h"
#include "support/engine_capture.h"
#include "support/plugin_fixture.h"
#include "support/test_support.h"
#include "support/wav_file.h"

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
        ASSERT_EQ(RunCommand("cd " + g_dir + " && flac -s -f a.wav b.wav && oggenc -Q -q 6 a.wav b.wav"), 0);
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
    } rows[] = {{"a.flac", "b.flac", 1}, {"a.flac", "b.flac", 3}, {"a.ogg", "b.ogg", 3}};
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
    const CaptureResult album = Play(3, false);
    EXPECT_EQ(album.tracks, 1);
    EXPECT_EQ(album.pcm.Frames(), 2 * kFrames);  // the gapless join, no overlap
    ASSERT_EQ(RunCommand("cp " + Path("b.flac") + " " + Path("gone.flac")), 0);
    const CaptureResult alone = Play(3, true, "gone.flac");
    EXPECT_EQ(alone.tracks, 0);
    ASSERT_EQ(alone.pcm.Frames(), kFrames);
    // The held end plays as it was.
    for (size_t i : {size_t{0}, kFrames - 3 * kRate, kFrames - 1})
        EXPECT_EQ(alone.pcm.Sample16(i, 0), album.pcm.Sample16(i, 0)) << i;
    EXPECT_NEAR(RmsDb(alone.pcm, kFrames - kRate, kRate), RmsDb(album.pcm, 0, kRate), 0.05);
}

// A skip never overlaps: what is heard fades out over a short time instead of stopping dead.
TEST_F(CrossfadeTest, ASkipFadesOutShortly) {
    CaptureOptions options;
    options.realTime = true;
    options.whilePlaying = [](PlayerEngine& engine) {
        Sleep(800);
        engine.FadeOutAndStop(PlayerEngine::kSkipFadeMs);
    };
    const CaptureResult r = PlayToPcm(Path("a.flac"), g_dir, options);
    ASSERT_TRUE(r.opened && r.captured);
    size_t end = r.pcm.Frames();
    while (end > 0 && r.pcm.Sample16(end - 1, 0) == 0 && r.pcm.Sample16(end - 1, 1) == 0) --end;
    ASSERT_GT(end, static_cast<size_t>(kRate / 2));
    ASSERT_LT(end, kFrames / 2);  // it stopped early
    const size_t ms = kRate / 1000;
    const double full = RmsDb(r.pcm, end - 400 * ms, 50 * ms);
    EXPECT_NEAR(full, 20 * std::log10(0.3 / std::sqrt(2.0)), 0.5);
    EXPECT_NEAR(RmsDb(r.pcm, end - 90 * ms, 20 * ms), full - 6, 5);  // halfway down
    EXPECT_LT(RmsDb(r.pcm, end - 10 * ms, 10 * ms), full - 15);      // no cut at full level
}

}  // namespace

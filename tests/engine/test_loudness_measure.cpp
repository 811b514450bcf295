// Files without gain tags: measured in the background, kept by path, size and time, and then
// played at the loudness of tagged ones (FFmpeg's EBU R128 meter is the reference).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/loudness/loudness_cache.h"
#include "engine/loudness/loudness_scanner.h"
#include "platform/text.h"
#include "support/engine_capture.h"
#include "support/test_support.h"
#include "support/wav_file.h"

using namespace vl;
using namespace vl::test;

namespace {

std::string g_dir;

std::string Path(const std::string& name) { return g_dir + "/" + name; }

std::wstring Program() { return WidePath(BinaryDir() + "/versolune-play"); }

// Integrated loudness of a WAV file by FFmpeg's meter.
double Lufs(const std::string& wav) {
    const std::string out =
        CaptureCommand("ffmpeg -nostats -i " + wav + " -af ebur128 -f null - 2>&1 | grep -A1 'Integrated loudness' | tail -1");
    const size_t i = out.find("I:");
    EXPECT_NE(i, std::string::npos) << out;
    return i == std::string::npos ? 0 : std::atof(out.c_str() + i + 2);
}

class LoudnessMeasureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_dir = TempDir();
        // Far from the reference on both sides, neither tagged.
        ASSERT_EQ(RunCommand("sox -q -n -r 44100 -c 2 -b 16 " + Path("loud.wav") + " synth 4 square 220 vol 0.5"), 0);
        ASSERT_EQ(RunCommand("sox -q -n -r 44100 -c 2 -b 16 " + Path("quiet.wav") + " synth 4 sine 440 vol 0.03"), 0);
    }
    void SetUp() override {
        setenv("VERSOLUNE_HOME", g_dir.c_str(), 1);
        std::remove(Path("loudness.sqlite").c_str());
    }

    // The loudness of what the device hears of file in this mode, the cache giving untagged gains.
    double HeardLufs(LoudnessCache& cache, const std::string& file, int mode) {
        CaptureOptions options;
        options.beforeOpen = [&](PlayerEngine& engine) {
            engine.SetReplayGain({mode, 0, 0, 1});
            engine.SetUntaggedGains([&cache](const std::wstring& path, ReplayGainTags& tags) { cache.FillTags(path, tags); });
        };
        const CaptureResult r = PlayToPcm(Path(file), g_dir, options);
        EXPECT_TRUE(r.opened && r.finished && r.captured) << file;
        const std::string heard = Path("heard-" + file);
        EXPECT_TRUE(WriteWav(heard, r.pcm));
        return Lufs(heard);
    }
};

TEST_F(LoudnessMeasureTest, UntaggedFilesComeOutAtTheReferenceOnceMeasured) {
    LoudnessCache cache(WidePath(Path("loudness.sqlite")));
    ASSERT_TRUE(cache.IsOpen());
    for (const char* file : {"loud.wav", "quiet.wav"}) {
        SCOPED_TRACE(file);
        // Not measured yet: the untagged gain (0 dB), the file as it was mastered.
        const double before = HeardLufs(cache, file, kReplayGainTrack);
        EXPECT_NEAR(before, Lufs(Path(file)), 0.2);
        EXPECT_GT(std::abs(before - -18.0), 6.0);
    }
    {
        LoudnessScanner scanner(cache, Program());
        scanner.SetWork({{{WidePath(Path("loud.wav"))}, false}, {{WidePath(Path("quiet.wav"))}, false}});
        ASSERT_TRUE(scanner.WaitIdle(60000));
        EXPECT_EQ(scanner.Finished(), 2);
    }
    for (const char* file : {"loud.wav", "quiet.wav"}) {
        SCOPED_TRACE(file);
        for (int mode : {kReplayGainTrack, kReplayGainAuto}) EXPECT_NEAR(HeardLufs(cache, file, mode), -18.0, 1.0);
    }
}

TEST_F(LoudnessMeasureTest, AnAlbumKeepsItsTracksApartAndComesToTheReferenceTogether) {
    LoudnessCache cache(WidePath(Path("loudness.sqlite")));
    {
        LoudnessScanner scanner(cache, Program());
        scanner.SetWork({{{WidePath(Path("loud.wav")), WidePath(Path("quiet.wav"))}, true}});
        ASSERT_TRUE(scanner.WaitIdle(60000));
    }
    MeasuredLoudness loud, quiet;
    ASSERT_TRUE(cache.Find(WidePath(Path("loud.wav")), loud));
    ASSERT_TRUE(cache.Find(WidePath(Path("quiet.wav")), quiet));
    ASSERT_TRUE(loud.hasAlbum && quiet.hasAlbum);
    EXPECT_DOUBLE_EQ(loud.albumGain, quiet.albumGain);
    EXPECT_DOUBLE_EQ(loud.albumPeak, std::max(loud.trackPeak, quiet.trackPeak));
    // Both tracks take the album's one gain: their difference stays as mastered.
    const double gap = Lufs(Path("loud.wav")) - Lufs(Path("quiet.wav"));
    EXPECT_NEAR(HeardLufs(cache, "loud.wav", kReplayGainAlbum) - HeardLufs(cache, "quiet.wav", kReplayGainAlbum), gap, 1.0);
    // The loud track dominates the album's loudness, which comes to the reference.
    EXPECT_NEAR(HeardLufs(cache, "loud.wav", kReplayGainAlbum), -18.0, 1.0);
}

TEST_F(LoudnessMeasureTest, AChangedFileIsMeasuredAgainAndADamagedCacheIsLeftAlone) {
    ASSERT_EQ(RunCommand("cp " + Path("quiet.wav") + " " + Path("changing.wav")), 0);
    const std::wstring changing = WidePath(Path("changing.wav"));
    {
        LoudnessCache cache(WidePath(Path("loudness.sqlite")));
        LoudnessScanner scanner(cache, Program());
        scanner.SetWork({{{changing}, false}});
        ASSERT_TRUE(scanner.WaitIdle(60000));
    }
    LoudnessCache reopened(WidePath(Path("loudness.sqlite")));
    MeasuredLoudness m;
    ASSERT_TRUE(reopened.Find(changing, m));  // kept across programs
    ASSERT_EQ(RunCommand("cp " + Path("loud.wav") + " " + Path("changing.wav") + " && touch -d '2001-01-01' " + Path("changing.wav")), 0);
    EXPECT_FALSE(reopened.Find(changing, m));
    {
        LoudnessScanner scanner(reopened, Program());
        scanner.SetWork({{{changing}, false}});
        ASSERT_TRUE(scanner.WaitIdle(60000));
        EXPECT_EQ(scanner.Finished(), 1);
    }
    ASSERT_TRUE(reopened.Find(changing, m));
    EXPECT_LT(m.trackGain, 0);  // the loud contents now

    ASSERT_EQ(RunCommand("head -c 4096 /dev/urandom > " + Path("damaged.sqlite")), 0);
    LoudnessCache damaged(WidePath(Path("damaged.sqlite")));
    EXPECT_FALSE(damaged.IsOpen());
    ReplayGainTags tags;
    damaged.FillTags(changing, tags);
    EXPECT_FALSE(tags.hasTrack);
}

}  // namespace

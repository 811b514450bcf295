// The automatic lookup in the running programs: a song without lyrics starts, a provider has
// them, and they show in step with the song without a click; a song nobody knows is not asked
// about again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "support/lyrics_script_server.h"
#include "support/shell_quote.h"
#include "support/test_support.h"
#include "support/wav_file.h"

namespace vl::test {
namespace {

const char kRecords[] = R"json([{"id":1,"trackName":"Known Song","artistName":"Band","albumName":"","duration":3,
  "instrumental":false,"plainLyrics":"first line\nsecond line",
  "syncedLyrics":"[00:00.50]first line\n[00:01.20]second line\n"}])json";

struct Printed {
    int ms;
    std::string text;
};

// The "lyric POS_MS TEXT" lines of an output.
std::vector<Printed> LyricLines(const std::string& out) {
    std::vector<Printed> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 6, "lyric ") != 0) continue;
        size_t space = line.find(' ', 6);
        if (space == std::string::npos) continue;
        lines.push_back(Printed{std::atoi(line.c_str() + 6), line.substr(space + 1)});
    }
    return lines;
}

class AutoLyricsProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = TempDir();
        music = TempDir();
        ASSERT_TRUE(WriteWav(music + "/Band - Known Song.wav", MakeTone(8000, 1, 3.0)));
        ASSERT_TRUE(WriteWav(music + "/Band - Unknown Song.wav", MakeTone(8000, 1, 2.0)));
    }
    std::string Environment(const LyricsScriptServer& server) const {
        return "VERSOLUNE_HOME=" + ShellQuote(home) + " VERSOLUNE_LYRICS_PROVIDERS=" +
               ShellQuote("lrclib " + server.Url("")) + " ";
    }
    // The window on the paced null backend, printing its lines, closed after afterMs.
    std::string RunWindow(const LyricsScriptServer& server, const std::string& file, int afterMs) {
        return CaptureCommand(Environment(server) + ShellQuote(BinaryDir() + "/versolune") +
                              " --audio null --screen 240x320@96 --print-lyrics --screenshot " +
                              ShellQuote(home + "/end.png") + " --after " + std::to_string(afterMs) + " " +
                              ShellQuote(music + "/" + file) + " 2>/dev/null");
    }
    size_t Queries(const LyricsScriptServer& server) const {
        size_t n = 0;
        for (const std::string& r : server.Requests()) n += r.find("/api/") != std::string::npos;
        return n;
    }
    std::string home, music;
};

TEST_F(AutoLyricsProgramTest, TheWindowShowsFoundLyricsOnTheirTags) {
    LyricsScriptServer server("", TempDir(), {}, kRecords);
    ASSERT_TRUE(server.Started());

    std::vector<Printed> lines = LyricLines(RunWindow(server, "Band - Known Song.wav", 3000));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("first line", lines[0].text);
    EXPECT_EQ("second line", lines[1].text);
    // Within a second of the start (the window shows the first line from the start, as for
    // lyrics it had), the next one on its tag.
    EXPECT_LT(lines[0].ms, 1000);
    EXPECT_GE(lines[1].ms, 1200);
    EXPECT_LT(lines[1].ms, 1700);
    EXPECT_NE(std::string::npos, ReadFile(music + "/Band - Known Song.lrc").find(std::string("f\0i\0r\0s\0t", 9)));
    size_t asked = Queries(server);
    EXPECT_GE(asked, 1u);

    // Found once: the next start reads the file.
    EXPECT_EQ(2u, LyricLines(RunWindow(server, "Band - Known Song.wav", 2000)).size());
    EXPECT_EQ(asked, Queries(server));
}

TEST_F(AutoLyricsProgramTest, TheWindowAsksAboutAMissOnce) {
    LyricsScriptServer server("", TempDir(), {}, kRecords);
    ASSERT_TRUE(server.Started());
    // Nobody knows it: asked once, then not for a week.
    EXPECT_TRUE(LyricLines(RunWindow(server, "Band - Unknown Song.wav", 800)).empty());
    size_t afterMiss = Queries(server);
    EXPECT_GE(afterMiss, 1u);
    RunWindow(server, "Band - Unknown Song.wav", 800);
    EXPECT_EQ(afterMiss, Queries(server));
    EXPECT_FALSE(FileExists(WidePath(music + "/Band - Unknown Song.lrc")));
}

TEST_F(AutoLyricsProgramTest, TheTerminalPlayerPrintsLyricsThatArriveWhilePlaying) {
    // The answer comes 300 ms late: the song has started by then.
    LyricsScriptServer server("", TempDir(), {"/api/get?stall=0.3"}, kRecords);
    ASSERT_TRUE(server.Started());
    std::string out = CaptureCommand(Environment(server) + ShellQuote(BinaryDir() + "/versolune-play") +
                                     " --audio null -q --lyrics --auto-lyrics " +
                                     ShellQuote(music + "/Band - Known Song.wav"));
    EXPECT_NE(std::string::npos, out.find("lyrics-found " + music + "/Band - Known Song.lrc\n")) << out;
    std::vector<Printed> lines = LyricLines(out);
    ASSERT_EQ(2u, lines.size()) << out;
    // The first line from the moment the lyrics arrive (as from the start for lyrics it had),
    // the next one on its tag.
    EXPECT_EQ("first line", lines[0].text);
    EXPECT_GE(lines[0].ms, 250);
    EXPECT_LT(lines[0].ms, 1000);
    EXPECT_GE(lines[1].ms, 1150);
    EXPECT_LT(lines[1].ms, 1700);
    // Without --auto-lyrics nothing is asked.
    size_t asked = server.Requests().size();
    CaptureCommand(Environment(server) + ShellQuote(BinaryDir() + "/versolune-play") + " --audio null-fast -q --lyrics " +
                   ShellQuote(music + "/Band - Unknown Song.wav"));
    EXPECT_EQ(asked, server.Requests().size());
}

}  // namespace
}  // namespace vl::test

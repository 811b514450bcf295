// The terminal player prints each line of the demo on its tag (real-time null output).
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vl {
namespace {

TEST(LyricTiming, DemoLinesPrintOnTheirTagsMovedByTheOffsetForAllSongs) {
    // The demo's tags: 0.5 s, then every 2 s. An offset of +0.3 s shows each line 0.3 s early.
    // Both players run at once: each keeps its own clock, and the test waits for one song,
    // played from 2 s (the first line printed is the one current there).
    const int offsets[] = {0, 300};
    std::vector<std::future<std::string>> runs;
    for (const int offsetMs : offsets) {
        const std::string home = test::TempDir();
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(offsetMs));
        test::WriteFile(home + "/HKEY_CURRENT_USER.reg",
                        std::string("[Software\\Talvessa\\Versolune\\MP3]\n\"LyricsOffset\"=dword:") + hex + "\n");
        runs.push_back(std::async(std::launch::async, test::CaptureCommand,
                                  "VERSOLUNE_HOME=" + home + " " + test::BinaryDir() +
                                      "/versolune-play --audio null --lyrics -q --seek 2000 --stop-after 7000 " +
                                      test::SourceDir() + "/demo/demo.mp3",
                                  nullptr));
    }
    for (size_t run = 0; run < runs.size(); ++run) {
        const int offsetMs = offsets[run];
        SCOPED_TRACE(offsetMs);
        const std::string out = runs[run].get();
        std::istringstream lines(out);
        std::vector<int> positions;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("lyric ", 0) == 0) positions.push_back(std::stoi(line.substr(6)));
        // The first line comes from the search at the start; the others from playback.
        ASSERT_EQ(4u, positions.size()) << out;
        for (size_t i = 1; i < positions.size(); ++i) {
            int tag = 500 + 2000 * static_cast<int>(i) - offsetMs;
            SCOPED_TRACE(tag);
            EXPECT_GE(positions[i], tag);
            // Loose: a loaded machine may wake the player late; a 333 ms poll alone would not pass.
            EXPECT_LT(positions[i], tag + 150);
        }
    }
}

TEST(LyricTiming, WordsPrintAsTheyStart) {
    const std::string dir = test::TempDir();
    test::WriteFile(dir + "/song.mp3", test::ReadFile(test::SourceDir() + "/demo/demo.mp3"));
    test::WriteFile(dir + "/song.lrc",
                    "[00:00.50]<00:00.50>Brother <00:01.00>John\n[00:02.50]<00:02.50>Fr\xc3\xa8re <00:03.10>Jacques\n");
    std::string out = test::CaptureCommand("VERSOLUNE_HOME=" + dir + " VERSOLUNE_CODEPAGE=UTF-8 " + test::BinaryDir() +
                                           "/versolune-play --audio null --lyrics --words -q --stop-after 3500 " +
                                           dir + "/song.mp3");
    std::istringstream lines(out);
    std::vector<std::string> kinds;
    std::vector<int> positions;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind;
        int position = 0;
        fields >> kind >> position;
        std::string text;
        std::getline(fields, text);
        kinds.push_back(kind + text);
        positions.push_back(position);
    }
    const std::vector<std::string> expected = {"lyric Brother John", "word Brother", "word John",
                                               "lyric Frère Jacques", "word Frère", "word Jacques"};
    ASSERT_EQ(expected, kinds) << out;
    const int due[] = {-1, 500, 1000, 2500, 2500, 3100};  // the first line comes from the search at the start
    for (size_t i = 1; i < positions.size(); ++i) {
        SCOPED_TRACE(kinds[i]);
        EXPECT_GE(positions[i], due[i]);
        EXPECT_LT(positions[i], due[i] + 150);
    }
}

}  // namespace
}  // namespace vl

/*
 * Tests the lyric file writer. SetLyricOffset and ApplyLyricOffset rewrite an LRC file's bytes in
 * memory, and SaveLyricText writes text to disk with backups. The offset test compares exact bytes
 * across encodings and line ends, then reloads the applied file into LyricsModel to compare the
 * shown times. The save tests check kept encodings, line ends, backups and their three-deep
 * rotation. They also kill a forked saver at random moments and check that what is left on disk is
 * one whole version.
 */
#include "lyrics/lyric_file_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "lyrics/lyrics_model.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace vl {
namespace {

// Puts the UTF-16 little-endian byte-order mark FF FE before the text's UTF-16LE bytes.
std::string Utf16(const std::wstring& text) { return std::string("\xFF\xFE", 2) + WideToUtf16Le(text); }

// The times the model shows for a file, after shifting them by shift seconds.
std::vector<double> ShownTimes(const std::string& bytes, double shift = 0.0) {
    LyricsModel model;
    model.LoadBytes(bytes);
    model.ShiftTimes(shift);
    std::vector<double> times;
    // Stops one short of the tag count, leaving out the model's final end-mark tag.
    for (int i = 0; i + 1 < model.GetTagCount(); ++i) times.push_back(model.GetTag(i).time);
    return times;
}

void ExpectSameTimes(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    // 0.0051 allows rounding of up to half a hundredth of a second, the step of two-digit LRC
    // fractions.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 0.0051) << "tag " << i;
}

struct OffsetCase {
    const char* name;
    std::string file;
    std::string withOffset;  // after Save Offset with 750 ms
    std::string applied;     // after Apply Offset to Times with an adjustment of -0.5 s
};

TEST(LyricFileWriter, OffsetEditsChangeOnlyTheOffsetOrTheTimes) {
    // ISO-8859-1 makes the lone \xE9 byte one character, so the Latin-1 text comes back byte for
    // byte.
    SetAnsiCodePage("ISO-8859-1");
    // Applying folds in an offset that stands before a time and removes the offset line. In the
    // CRLF case 1.000 - 0.2 - 0.5 = 0.300, with three digits kept. In the third case the offset
    // follows a's time, so a moves only 0.5 s to 0.50 while b moves 0.6 s to 1.40. Saving an
    // offset instead puts one [offset:750] at the top and leaves the times alone.
    const std::vector<OffsetCase> cases = {
        {"LF, no offset", "[ti:Song]\n[00:01.00]Caf\xE9\n[00:02.50]<00:02.50>two <00:03.00>words\n",
         "[offset:750]\n[ti:Song]\n[00:01.00]Caf\xE9\n[00:02.50]<00:02.50>two <00:03.00>words\n",
         "[ti:Song]\n[00:00.50]Caf\xE9\n[00:02.00]<00:02.00>two <00:02.50>words\n"},
        {"CRLF, offset replaced in place", "[ar:A]\r\n[offset:+200]\r\n[00:01.000]x\r\n[00:02.00][00:04.00]y`z\r\n",
         "[ar:A]\r\n[offset:750]\r\n[00:01.000]x\r\n[00:02.00][00:04.00]y`z\r\n",
         "[ar:A]\r\n[00:00.300]x\r\n[00:01.30][00:03.30]y`z\r\n"},
        {"an offset after the first time moves to the top", "[00:01.00]a\n[offset:100][00:02.00]b\n",
         "[offset:750]\n[00:01.00]a\n[00:02.00]b\n", "[00:00.50]a\n[00:01.40]b\n"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[00:10.00]\xC3\xA9t\xC3\xA9\n[offset:-1000]\n",
         "\xEF\xBB\xBF[offset:750]\n[00:10.00]\xC3\xA9t\xC3\xA9\n", "\xEF\xBB\xBF[00:09.50]\xC3\xA9t\xC3\xA9\n"},
        {"UTF-16", Utf16(L"[offset:250]\r\n[00:05.00]日本\r\n"), Utf16(L"[offset:750]\r\n[00:05.00]日本\r\n"),
         Utf16(L"[00:04.25]日本\r\n")},
        {"no last line end, times clamp at zero", "[00:00.20]a", "[offset:750]\n[00:00.20]a", "[00:00.00]a"},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out, error;
        // Both calls read the unchanged c.file, and out is overwritten by the second.
        ASSERT_TRUE(SetLyricOffset(c.file, 750, out, &error)) << error;
        EXPECT_EQ(out, c.withOffset);
        ASSERT_TRUE(ApplyLyricOffset(c.file, -0.5, out, &error)) << error;
        EXPECT_EQ(out, c.applied);
        // Applied, the file shows what the adjusted lyrics showed (times of zero aside).
        if (std::string(c.name).find("clamp") == std::string::npos)
            ExpectSameTimes(ShownTimes(out), ShownTimes(c.file, -0.5));
    }
}

TEST(LyricFileWriter, SaveKeepsEncodingLineEndsAndABackup) {
    const std::string dir = test::TempDir();
    struct Case {
        const char* name;
        const char* codepage;
        std::string old;  // empty: no file before
        std::wstring text;
        std::string expected;
    };
    // The expected bytes show the following rules. A new file follows the code page. Old CRLF ends
    // are kept. Text outside ISO-8859-1 is written as UTF-8 with its mark. An existing UTF-16
    // encoding or UTF-8 mark is kept.
    const std::vector<Case> cases = {
        {"new file in the code page", "UTF-8", "", L"[00:01.00]é\n", "[00:01.00]\xC3\xA9\n"},
        {"CRLF kept", "ISO-8859-1", "old\r\n", L"[00:01.00]é\n", "[00:01.00]\xE9\r\n"},
        {"text beyond the code page: UTF-8 with its mark", "ISO-8859-1", "old\n", L"[00:01.00]日本\n",
         "\xEF\xBB\xBF[00:01.00]\xE6\x97\xA5\xE6\x9C\xAC\n"},
        {"UTF-16 stays UTF-16", "UTF-8", Utf16(L"x\r\n"), L"[00:01.00]a\n", Utf16(L"[00:01.00]a\r\n")},
        {"UTF-8 mark kept", "UTF-8", "\xEF\xBB\xBFx\n", L"[00:01.00]a\n", "\xEF\xBB\xBF[00:01.00]a\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetAnsiCodePage(c.codepage);
        const std::string path = dir + "/song" + std::to_string(n++) + ".lrc";
        if (!c.old.empty()) {
            ASSERT_TRUE(test::WriteFile(path, c.old));
        }
        std::string error;
        ASSERT_TRUE(SaveLyricText(WidePath(path), c.text, &error)) << error;
        EXPECT_EQ(test::ReadFile(path), c.expected);
        // A backup appears only when a file existed before, and it holds the old bytes.
        if (c.old.empty()) {
            EXPECT_FALSE(FileExists(WidePath(path + ".bak")));
        } else {
            EXPECT_EQ(test::ReadFile(path + ".bak"), c.old);
        }
        LyricsModel model;
        // Loading by the song's .mp3 path is expected to find the .lrc of the same name just
        // written. n - 1 is this case's index after the increment above.
        ASSERT_TRUE(model.Load(WidePath(dir + "/song" + std::to_string(n - 1) + ".mp3")));
        ASSERT_EQ(model.GetLineCount(), 1);
        // Drops the ten characters of "[00:01.00]" and the final line feed. "[00:01.00]é\n" has 12
        // characters, so substr(10, 1) leaves "é".
        EXPECT_EQ(model.GetLine(0).text, c.text.substr(10, c.text.size() - 11));
    }
    SetAnsiCodePage("UTF-8");
    std::string error;
    // A directory in the file's place makes the save fail and fill in the error text.
    ASSERT_TRUE(MakeDirectory(WidePath(dir + "/folder.lrc")));
    EXPECT_FALSE(SaveLyricText(WidePath(dir + "/folder.lrc"), L"x\n", &error));
    EXPECT_FALSE(error.empty());
}

TEST(LyricFileWriter, SavesKeepTheLastThreeVersions) {
    SetAnsiCodePage("UTF-8");
    const std::string path = test::TempDir() + "/song.lrc";
    ASSERT_TRUE(test::WriteFile(path, "v0\n"));
    // Saved unchanged again and again, a text takes one generation only.
    for (const wchar_t* text : {L"v1\n", L"v2\n", L"v3\n", L"v4\n", L"v4\n", L"v4\n"}) {
        std::string error;
        ASSERT_TRUE(SaveLyricText(WidePath(path), text, &error)) << error;
    }
    // Traced: saving v1 to v4 pushes v0 out past .bak2. The first repeat of v4 puts v4 into .bak
    // with v3 and v2 behind it, and later repeats leave the backups as they are.
    EXPECT_EQ(test::ReadFile(path), "v4\n");
    EXPECT_EQ(test::ReadFile(path + ".bak"), "v4\n");
    EXPECT_EQ(test::ReadFile(path + ".bak1"), "v3\n");
    EXPECT_EQ(test::ReadFile(path + ".bak2"), "v2\n");
    EXPECT_FALSE(FileExists(WidePath(path + ".bak3")));
}

TEST(LyricFileWriter, SaveKilledMidwayLeavesAWholeFile) {
    SetAnsiCodePage("UTF-8");
    const std::string dir = test::TempDir();
    const std::string path = dir + "/big.lrc";
    // Large enough that a write takes a while.
    std::wstring a, b;
    // 60000 lines of 41 ASCII bytes make each version about 2.46 MB in UTF-8.
    for (int i = 0; i < 60000; ++i) {
        a += L"[00:01.00]aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n";
        b += L"[00:02.00]bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n";
    }
    const std::string bytesA = WideToUtf8(a), bytesB = WideToUtf8(b);
    ASSERT_TRUE(test::WriteFile(path, bytesA));
    std::mt19937 random(26);
    for (int round = 0; round < 12; ++round) {
        // The child saves the two versions in turn without end and only stops at SIGKILL, so it
        // never returns into the test body.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) SaveLyricText(WidePath(path), i % 2 ? a : b, nullptr);
        }
        // Delays of 1 to 40 ms come from a fixed seed, so each run uses the same sequence of
        // delays.
        usleep(std::uniform_int_distribution<int>(1000, 40000)(random));
        kill(child, SIGKILL);
        // Reaping the child first ensures no write is under way when the files are read.
        waitpid(child, nullptr, 0);
        const std::string now = test::ReadFile(path);
        EXPECT_TRUE(now == bytesA || now == bytesB) << "round " << round << ": " << now.size() << " bytes";
        const std::string backup = test::ReadFile(path + ".bak");
        // An empty backup is allowed, since no save may have reached the backup before the kill.
        EXPECT_TRUE(backup.empty() || backup == bytesA || backup == bytesB) << "round " << round;
    }
}

}  // namespace
}  // namespace vl

// Crafted audio files that drive a tag reader too deep or make it swell: the terminal player, the
// lyrics lookup and the lyrics service's indexer skip their tags, and memory stays bounded.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include "lyrics/lyrics_model.h"
#include "lyrics/lyrics_sources.h"
#include "lyricsd/catalogue.h"
#include "lyricsd/indexer.h"
#include "platform/text.h"
#include "support/crafted_audio.h"
#include "support/test_support.h"

namespace vl {
namespace {

struct ChildEnd {
    bool exited = false;  // false: a signal ended it
    int status = -1;
    long peakKb = 0;
};

// Runs body in a child process, its stderr into errPath; how it ended and its peak memory.
ChildEnd InChild(const std::function<int()>& body, const std::string& errPath) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = open("/dev/null", O_WRONLY);
        dup2(err, STDERR_FILENO);
        dup2(out, STDOUT_FILENO);
        _exit(body());
    }
    ChildEnd end;
    int status = 0;
    struct rusage use {};
    if (pid < 0 || wait4(pid, &status, 0, &use) != pid) return end;
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : -1;
    end.peakKb = use.ru_maxrss;
    return end;
}

// A sanitizer's allocator keeps freed memory and shadows the rest: peaks mean nothing there.
#ifdef VL_TEST_SANITIZED
constexpr long kPeakBoundKb = LONG_MAX;
#else
constexpr long kPeakBoundKb = 128 * 1024;
#endif

TEST(CraftedAudio, EveryTagReaderSkipsThemWithinBoundedMemory) {
    const std::string audio = test::ReadFile(test::SourceDir() + "/tests/fixtures/mono_44k.mp3");
    const std::string root = test::TempDir();
    int n = 0;
    for (const test::CraftedFile& file : test::CraftedAudioFiles(audio)) {
        SCOPED_TRACE(file.what);
        const std::string dir = root + "/" + std::to_string(n++);
        ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
        const std::string path = dir + "/" + file.name;
        const std::string err = dir + "/stderr.txt";
        ASSERT_TRUE(test::WriteFile(path, file.bytes));

        const ChildEnd play = InChild(
            [&] {
                setenv("VERSOLUNE_HOME", dir.c_str(), 1);
                setenv("VERSOLUNE_PLUGIN_PATH", test::BinaryDir().c_str(), 1);
                const std::string program = test::BinaryDir() + "/versolune-play";
                execl(program.c_str(), program.c_str(), "--info", path.c_str(), static_cast<char*>(nullptr));
                return 127;
            },
            err);
        EXPECT_TRUE(play.exited && play.status != 127) << "versolune-play --info: " << test::ReadFile(err);
        EXPECT_LT(play.peakKb, kPeakBoundKb) << "versolune-play --info";

        const ChildEnd lookup = InChild(
            [&] {
                LyricsModel model;
                const LyricsSource source = LoadLyricsFor(model, WidePath(path), nullptr, L"/nonexistent");
                return source.kind == LyricsSourceKind::kNone ? 0 : 3;
            },
            err);
        EXPECT_TRUE(lookup.exited && lookup.status == 0) << "lyrics lookup";
        EXPECT_LT(lookup.peakKb, kPeakBoundKb) << "lyrics lookup";

        // A lyric file without [length:] beside it: the service asks the audio for its length.
        const std::string stem = file.name.substr(0, file.name.rfind('.'));
        const std::string lrc = dir + "/" + stem + ".lrc";
        ASSERT_TRUE(test::WriteFile(lrc, "[ar:Singer]\n[ti:Title]\n[00:01.00]la\n"));
        const ChildEnd index = InChild(
            [&] {
                lyricsd::SongRecord record;
                return lyricsd::DescribeLyricFile(lrc, record) && record.duration < 0 ? 0 : 3;
            },
            err);
        EXPECT_TRUE(index.exited && index.status == 0) << "indexer";
        EXPECT_LT(index.peakKb, kPeakBoundKb) << "indexer";
        EXPECT_NE(std::string::npos, test::ReadFile(err).find(file.name + " skipped")) << test::ReadFile(err);
    }
}

}  // namespace
}  // namespace vl

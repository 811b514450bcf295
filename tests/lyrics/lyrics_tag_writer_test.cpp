// Lyrics written into the tags of real music files: the audio packets stay bit for bit, mutagen
// reads back what was written, the file keeps its times and permissions, and a file that cannot
// be written is left as it was.
#include "lyrics/lyrics_tag_writer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include "lyrics/lyrics_save_place.h"
#include "platform/text.h"
#include "support/files_made_once.h"
#include "support/shell_quote.h"
#include "support/test_support.h"

namespace vl {
namespace {

using test::ShellQuote;

const std::wstring kLyrics =
    L"[ar:Traditional]\n[ti:Frère Jacques]\n[offset:-500]\n[00:01.00]Frère Jacques\n[00:02.50][00:05.00]Dormez-vous?\n"
    L"[00:04.00]\n";

// A second of tone in the format of the extension, with a title tag of its own.
std::string MakeSong(const std::string& dir, const std::string& name, const std::string& codec) {
    const std::string command = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 -ac 2 -c:a " + codec +
                                " -metadata title=Tone \"$OUT\"/" + ShellQuote(name);
    return test::MakeFilesOnce(command, dir) ? dir + "/" + name : std::string();
}

// The MD5 of the file's audio packets, as the container holds them.
std::string AudioHash(const std::string& path) {
    return test::CaptureCommand("ffmpeg -v error -i " + ShellQuote(path) + " -map 0:a -c copy -f md5 -");
}

// What mutagen reads: the lyrics text, then for MP3 the SYLT lines as "ms text".
std::string MutagenLyrics(const std::string& path) {
    const char* script = R"PY(
import sys, mutagen
f = mutagen.File(sys.argv[1])
t = f.tags
out = []
if hasattr(t, "getall"):
    out += [u.text for u in t.getall("USLT")]
    for s in t.getall("SYLT"):
        out += ["%d %s" % (ms, text) for text, ms in s.text] if s.format == 2 else ["format %d" % s.format]
else:
    for key in ("lyrics", "\xa9lyr", "Lyrics"):
        if key in t:
            v = t[key]
            out += [str(v)] if not isinstance(v, list) else [str(x) for x in v]
            break
sys.stdout.write("\n--\n".join(out))
)PY";
    return test::CaptureCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(path));
}

// A kind of music file: its name (the extension picks the container), its encoder, and what
// mutagen reads back after the lyrics were written.
struct Kind {
    const char* name;
    const char* codec;
    std::string expected;
};
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

class LyricsTagWriterKind : public ::testing::TestWithParam<Kind> {};

TEST_P(LyricsTagWriterKind, TakesTheLyricsAndKeepsItsAudio) {
    const Kind& row = GetParam();
    const std::string dir = test::TempDir();
    const std::string path = MakeSong(dir, row.name, row.codec);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const struct timespec old[2] = {{1000000000, 0}, {1200000000, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    const std::string before = AudioHash(path);
    ASSERT_EQ(before.size(), 37u) << before;

    std::string error;
    ASSERT_TRUE(WriteLyricsIntoTags(Utf8ToWide(path), kLyrics, &error)) << error;
    EXPECT_EQ(AudioHash(path), before);
    EXPECT_EQ(MutagenLyrics(path), row.expected);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 500);

    // Again: the lyrics are replaced, not added.
    ASSERT_TRUE(WriteLyricsIntoTags(Utf8ToWide(path), L"la la\n", &error)) << error;
    EXPECT_EQ(MutagenLyrics(path), "la la\n");
    EXPECT_EQ(AudioHash(path), before);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{row.name}) << "no copy is left behind";
}

const std::string kLrc = WideToUtf8(kLyrics);

INSTANTIATE_TEST_SUITE_P(
    Kinds, LyricsTagWriterKind,
    ::testing::Values(
        Kind{"song.mp3", "libmp3lame",
             kLrc + "\n--\n1500 Frère Jacques\n--\n3000 Dormez-vous?\n--\n4500 \n--\n5500 Dormez-vous?"},
        Kind{"song.flac", "flac", kLrc}, Kind{"song.ogg", "libvorbis", kLrc}, Kind{"song.opus", "libopus", kLrc},
        Kind{"song.m4a", "aac", kLrc}, Kind{"song.wv", "wavpack", kLrc}),
    [](const ::testing::TestParamInfo<Kind>& info) {
        const std::string name = info.param.name;
        return name.substr(name.find('.') + 1);
    });

// Files that cannot take the lyrics are refused with a reason and left byte for byte.
TEST(LyricsTagWriter, WhatCannotBeWrittenIsLeftAsItWas) {
    const std::string dir = test::TempDir();
    const std::string song = MakeSong(dir, "song.mp3", "libmp3lame");
    ASSERT_FALSE(song.empty());
    ASSERT_TRUE(test::WriteFile(dir + "/noise.flac", test::Noise(50000, 7)));
    ASSERT_TRUE(test::WriteFile(dir + "/song.wav", test::ReadFile(song)));
    std::filesystem::copy_file(song, dir + "/locked.mp3");
    ASSERT_EQ(chmod((dir + "/locked.mp3").c_str(), 0444), 0);
    std::filesystem::copy_file(song, dir + "/big.mp3");

    struct Row {
        const char* name;
        const char* reason;   // a piece of the reason given
        rlim_t fileLimit;     // the largest file this process may write (RLIM_INFINITY: any)
    };
    const Row rows[] = {
        {"noise.flac", "valid", RLIM_INFINITY},
        {"song.wav", "only into", RLIM_INFINITY},
        {"locked.mp3", "read-only", RLIM_INFINITY},
        {"missing.mp3", "cannot be found", RLIM_INFINITY},
        {"big.mp3", "copy cannot be written", 4096},  // as on a full disk
    };
    signal(SIGXFSZ, SIG_IGN);
    for (const Row& row : rows) {
        const std::string path = dir + "/" + row.name;
        const std::string bytes = test::ReadFile(path);
        struct rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit limit = old;
        limit.rlim_cur = row.fileLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        std::string error;
        const bool written = WriteLyricsIntoTags(Utf8ToWide(path), kLyrics, &error);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(written) << row.name;
        EXPECT_NE(error.find(row.reason), std::string::npos) << row.name << ": " << error;
        EXPECT_TRUE(test::ReadFile(path) == bytes) << row.name << ": changed";
    }
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 5u) << "no copy is left behind";
}

// Found lyrics go to the file, the song's tags or both, as "Save lyrics to" says; a song whose
// tags cannot take them gets the file, and the audio is never touched.
TEST(LyricsTagWriter, FoundLyricsGoWhereTheSettingSays) {
    const std::string lrc = "[00:01.00]Frère Jacques\n";
    const std::string bytes = std::string("\xFF\xFE", 2) + WideToUtf16Le(Utf8ToWide(lrc));
    struct Row {
        LyricsSavePlace place;
        const char* song;
        bool file, tags;
        const char* error;  // a part of it; "" none
    };
    const Row rows[] = {
        {LyricsSavePlace::kFile, "song.mp3", true, false, ""},
        {LyricsSavePlace::kTags, "song.mp3", false, true, ""},
        {LyricsSavePlace::kFileAndTags, "song.mp3", true, true, ""},
        {LyricsSavePlace::kTags, "song.wav", true, false, "tags did not take"},
        {LyricsSavePlace::kFileAndTags, "song.wav", true, false, "tags did not take"},
    };
    for (const Row& row : rows) {
        const std::string dir = test::TempDir();
        const std::string song = MakeSong(dir, row.song, std::string(row.song).ends_with(".mp3") ? "libmp3lame" : "pcm_s16le");
        ASSERT_FALSE(song.empty()) << row.song;
        const std::string audio = AudioHash(song);
        const std::string file = dir + "/song.lrc";
        std::wstring stored;
        std::string error;
        EXPECT_EQ(StoreFoundLyrics(bytes, Utf8ToWide(song), {Utf8ToWide(file)}, row.place, &stored, &error),
                  LyricsOutcome::kOk);
        const std::string where = std::to_string(static_cast<int>(row.place)) + " " + row.song;
        EXPECT_EQ(test::ReadFile(file), row.file ? bytes : "") << where;
        EXPECT_EQ(WideToUtf8(stored), row.file ? file : song) << where;
        if (std::string(row.song).ends_with(".mp3")) {
            EXPECT_EQ(MutagenLyrics(song).starts_with(lrc), row.tags) << where << ": " << MutagenLyrics(song);
        }
        EXPECT_NE(error.find(row.error), std::string::npos) << where << ": " << error;
        if (!*row.error) {
            EXPECT_EQ(error, "") << where;
        }
        EXPECT_EQ(AudioHash(song), audio) << where;
    }
}

}  // namespace
}  // namespace vl

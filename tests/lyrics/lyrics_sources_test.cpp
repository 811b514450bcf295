// The lyrics source chain on files tagged by another tool.
#include "lyrics/lyrics_sources.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/player_engine.h"
#include "lyrics/lyrics_save_place.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "support/tag_fixtures.h"
#include "support/test_support.h"

namespace vl {
namespace {

// The first lines of the model as "time ms:text" ("-1:text" without times).
std::wstring FirstLines(const LyricsModel& m, int count) {
    // The entries are joined as "ms:text;" with no separator after the whole string, so an empty
    // model and a model with no usable entries both give "".
    std::wstring out;
    // An unsynced model has no times worth showing, so its lines are listed in order, up to count,
    // each marked -1.
    if (m.IsUnsynced()) {
        for (int i = 0; i < m.GetLineCount() && i < count; ++i) out += L"-1:" + m.GetLine(i).text + L";";
        return out;
    }
    // The condition i + 1 < GetTagCount() leaves the last tag out, so three listed entries need at
    // least four tags. Seconds become whole milliseconds by rounding: a time of 2.508 s gives
    // lround(2508.0) = 2508.
    for (int i = 0; i + 1 < m.GetTagCount() && i < count; ++i)
        out += std::to_wstring(std::lround(m.GetTag(i).time * 1000)) + L":" + m.GetLine(m.GetTag(i).lineIndex).text + L";";
    return out;
}

TEST(LyricsSources, ChainOnTaggedFiles) {
    // Every file below is copied from this folder, so an empty path would fail each row for an
    // unrelated reason.
    ASSERT_FALSE(test::TagFixtures().empty());
    const std::string dir = test::TempDir();
    // Copies, so that a .lrc beside one of them does not touch the shared fixtures.
    for (const char* f : {"sylt_ms.mp3", "sylt_frames.mp3", "uslt_lrc.mp3", "uslt_plain.mp3", "folder_song.mp3",
                          "uslt_huge.mp3", "lyrics_comment.ogg", "v24_utf8.mp3"})
        test::WriteFile(dir + "/" + f, test::ReadFile(test::TagFixtures() + "/" + f));
    // MPEG audio under the player's other names, which TagLib does not know by name.
    test::WriteFile(dir + "/sylt_ms.rmp", test::ReadFile(test::TagFixtures() + "/sylt_ms.mp3"));
    // The row for uslt_lrc.MPA expects kUslt, so the upper-case extension must not keep the tag
    // from being read.
    test::WriteFile(dir + "/uslt_lrc.MPA", test::ReadFile(test::TagFixtures() + "/uslt_lrc.mp3"));
    // Its row expects kFile with 1000 ([00:01.00] is 1 s), so a file beside this song comes before
    // its tags.
    test::WriteFile(dir + "/v24_utf8.lrc", "[00:01.00]Beside\n");
    // Same stem but another extension: the uslt_plain.mp3 row still expects kUslt, so this file
    // must not be taken.
    test::WriteFile(dir + "/uslt_plain.lrc.not", "[00:01.00]Not a lyric file\n");
    // The lyrics folder: accents decomposed (NFD) and other case than the tags ("Beyoncé",
    // "Café / Bar"), for the file of folder_song.mp3.
    const std::string folder = dir + "/lyrics";
    // This folder is passed to every LoadLyricsFor call below, yet only folder_song.mp3 expects
    // kFolder from it.
    mkdir(folder.c_str(), 0755);
    // The name matches the tags only after case folding and NFD normalization, with "/" written as
    // "_"; the row expects 3000 from [00:03.00].
    test::WriteFile(folder + "/BEYONCE\xcc\x81 - cafe\xcc\x81 _ bar.LRC", "[00:03.00]From the folder\n");

    // Each row pairs a file with the source the chain must pick and the first three entries
    // FirstLines must give.
    const struct {
        const char* file;
        LyricsSourceKind kind;
        const wchar_t* lines;
    } rows[] = {
        {"v24_utf8.mp3", LyricsSourceKind::kFile, L"1000:Beside;"},
        {"sylt_ms.mp3", LyricsSourceKind::kSylt, L"500:Line one;2500:Line two;4000:Line three;"},
        {"sylt_frames.mp3", LyricsSourceKind::kSylt, L"496:Hello world;2508:Second line;"},
        {"uslt_lrc.mp3", LyricsSourceKind::kUslt, L"500:Uslt one;2500:Uslt two;"},
        {"sylt_ms.rmp", LyricsSourceKind::kSylt, L"500:Line one;2500:Line two;4000:Line three;"},
        {"uslt_lrc.MPA", LyricsSourceKind::kUslt, L"500:Uslt one;2500:Uslt two;"},
        {"lyrics_comment.ogg", LyricsSourceKind::kComment, L"200:Ogg one;700:Ogg two;"},
        {"folder_song.mp3", LyricsSourceKind::kFolder, L"3000:From the folder;"},
        {"uslt_plain.mp3", LyricsSourceKind::kUslt, L"-1:Plain one;-1:Plain two;"},
        {"uslt_huge.mp3", LyricsSourceKind::kNone, L""},  // 10 MB: not read
    };
    PlayerEngine engine;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const std::wstring path = WidePath(dir + "/" + r.file);
        TagInfo tags{};
        // The tags go to LoadLyricsFor, which needs their artist and title to build the name
        // looked for in the lyrics folder.
        engine.ReadFileTags(path, tags);
        LyricsModel model;
        LyricsSource source = LoadLyricsFor(model, path, &tags, WidePath(folder));
        // Names are compared instead of enum values, so a failure prints readable kinds.
        EXPECT_STREQ(LyricsSourceName(r.kind), LyricsSourceName(source.kind));
        EXPECT_EQ(std::wstring(r.lines), FirstLines(model, 3));
        // The 10 MB uslt_huge.mp3 row expects kNone, an empty FirstLines and a model left
        // unloaded.
        EXPECT_EQ(r.kind != LyricsSourceKind::kNone, model.IsLoaded());
    }
    // The word form keeps its words.
    LyricsModel words;
    // No tags are passed here; the SYLT source is still reached, and the checks below need the
    // word timings it keeps.
    LoadLyricsFor(words, WidePath(dir + "/sylt_frames.mp3"), nullptr, WidePath(folder));
    ASSERT_EQ(2u, words.GetLine(0).words.size());
    EXPECT_EQ(L"world", WordText(words.GetLine(0).text, words.GetLine(0).words[1]));
}

TEST(LyricsSources, WithTagsOnlyTheSongsTagsComeBeforeAFileBesideIt) {
    // A fresh VERSOLUNE_HOME with the registry discarded before and after the rows means the save
    // place each row sets is the only one in force.
    const std::string home = test::TempDir();
    setenv("VERSOLUNE_HOME", home.c_str(), 1);
    Registry::Get(HKEY_CURRENT_USER).Discard();
    const std::string dir = test::TempDir();
    test::WriteFile(dir + "/sylt_ms.mp3", test::ReadFile(test::TagFixtures() + "/sylt_ms.mp3"));
    // An .lrc beside a song with SYLT lyrics. The rows show it serves for kFile and kFileAndTags
    // but loses to the tags for kTags.
    test::WriteFile(dir + "/sylt_ms.lrc", "[00:01.00]An older file\n");
    test::WriteFile(dir + "/no_tags.mp3", test::ReadFile(test::TagFixtures() + "/v24_utf8.mp3"));
    // A copy of v24_utf8.mp3, whose row in the chain test found no lyrics in its tags, so only
    // this file can serve it.
    test::WriteFile(dir + "/no_tags.lrc", "[00:01.00]Beside\n");
    const struct {
        LyricsSavePlace place;
        const char* file;
        LyricsSourceKind kind;
        const wchar_t* lines;
    } rows[] = {
        {LyricsSavePlace::kFile, "sylt_ms.mp3", LyricsSourceKind::kFile, L"1000:An older file;"},
        {LyricsSavePlace::kFileAndTags, "sylt_ms.mp3", LyricsSourceKind::kFile, L"1000:An older file;"},
        {LyricsSavePlace::kTags, "sylt_ms.mp3", LyricsSourceKind::kSylt, L"500:Line one;2500:Line two;4000:Line three;"},
        // Tags without lyrics: the file still serves.
        {LyricsSavePlace::kTags, "no_tags.mp3", LyricsSourceKind::kFile, L"1000:Beside;"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.file) + " " + std::to_string(static_cast<int>(r.place)));
        // The place is saved before each load, so each load reads the row's own setting.
        ASSERT_TRUE(SaveLyricsSavePlace(r.place));
        LyricsModel model;
        // The lyrics folder given here is never made, so the folder source cannot answer in any
        // row.
        LyricsSource source = LoadLyricsFor(model, WidePath(dir + "/" + r.file), nullptr, WidePath(dir + "/lyrics"));
        EXPECT_STREQ(LyricsSourceName(r.kind), LyricsSourceName(source.kind));
        EXPECT_EQ(std::wstring(r.lines), FirstLines(model, 3));
    }
    Registry::Get(HKEY_CURRENT_USER).Discard();
}

TEST(LyricsSources, FolderNamesAndHostileFolders) {
    // "/" becomes "_" in both artist and title, and ".lrc" is appended.
    EXPECT_EQ(L"AC_DC - Back _ Black.lrc", LyricsFolderFileName(L"AC/DC", L"Back / Black"));
    // An empty artist and title give no name at all, not " - .lrc".
    EXPECT_EQ(L"", LyricsFolderFileName(L"", L""));
    // Only the first artist, the part before ";", goes into the name.
    EXPECT_EQ(L"First - Duet.lrc", LyricsFolderFileName(L"First; Second", L"Duet"));
    const std::string folder = test::TempDir();
    // A link loop and a folder with the wanted name: neither is a lyric file.
    symlink((folder + "/loop").c_str(), (folder + "/loop").c_str());
    // A directory carrying the wanted name must not be returned as a lyric file.
    mkdir((folder + "/A - B.lrc").c_str(), 0755);
    EXPECT_EQ(L"", FindInLyricsFolder(WidePath(folder), L"A - B.lrc"));
    // The link points at itself, so it never resolves to a regular file.
    EXPECT_EQ(L"", FindInLyricsFolder(WidePath(folder), L"loop"));
    EXPECT_EQ(L"", FindInLyricsFolder(L"/nonexistent/folder", L"A - B.lrc"));
}

}  // namespace
}  // namespace vl

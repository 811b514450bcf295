// The front cover of a song, from its tags or beside it, and its file in the cache folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <string>

#include "engine/input/cover_art.h"
#include "engine/input/cover_art_cache.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace vl {
namespace {

// The songs of tools/make_cover_fixtures.py, once per test program.
const std::string& Fixtures() {
    static const std::string folder = [] {
        std::string out = test::TempDir() + "/covers";
        const int status = test::RunCommand("/usr/bin/python3 " + test::SourceDir() + "/tools/make_cover_fixtures.py " + out);
        return status == 0 ? out : std::string();
    }();
    return folder;
}

TEST(CoverArt, FromTheTagsOfEachKindElseBesideTheSong) {
    ASSERT_FALSE(Fixtures().empty()) << "tools/make_cover_fixtures.py failed";
    struct Row {
        const char* song;
        const char* picture;  // what the picture's bytes say; nullptr: no cover
        const char* extension;
    } rows[] = {
        {"id3.mp3", "id3 front", "jpg"},  // the front cover, not the back one before it
        {"song.flac", "flac front", "jpg"},
        {"vorbis.ogg", "vorbis.ogg front", "jpg"},
        {"opus.opus", "opus.opus front", "jpg"},
        {"song.m4a", "mp4 cover", "png"},
        {"ape.mp3", "ape front", "jpg"},
        {"beside/song.mp3", "beside cover", "png"},
        {"none/song.mp3", nullptr, ""},
        {"no such song.mp3", nullptr, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.song);
        CoverPicture picture;
        const bool found = ReadCover(WidePath(Fixtures() + "/" + row.song), picture);
        ASSERT_EQ(found, row.picture != nullptr);
        if (!found) continue;
        EXPECT_NE(picture.bytes.find(row.picture), std::string::npos) << picture.bytes;
        EXPECT_EQ(picture.extension, row.extension);
    }
}

TEST(CoverArt, CachedOncePerVersionOfTheSongInABoundedFolder) {
    ASSERT_FALSE(Fixtures().empty());
    const std::string cache = test::TempDir() + "/cache";
    const std::wstring folder = WidePath(cache);
    const std::string songs = test::TempDir();
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        ASSERT_TRUE(test::WriteFile(songs + "/" + name, test::ReadFile(Fixtures() + "/id3.mp3")));
    const std::wstring a = WidePath(songs + "/a.mp3");

    std::optional<std::string> first = CoverArtFile(a, folder, 2);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->substr(0, cache.size() + 1), cache + "/");
    EXPECT_EQ(first->substr(first->size() - 4), ".jpg");
    EXPECT_NE(test::ReadFile(*first).find("id3 front"), std::string::npos);
    // Asked again: the same file, not written again.
    ASSERT_TRUE(test::WriteFile(*first, test::ReadFile(*first) + "kept"));
    EXPECT_EQ(CoverArtFile(a, folder, 2), first);
    EXPECT_NE(test::ReadFile(*first).find("kept"), std::string::npos);
    // The song changed: a new file.
    struct utimbuf times{1000000000, 1000000000};
    ASSERT_EQ(utime((songs + "/a.mp3").c_str(), &times), 0);
    std::optional<std::string> changed = CoverArtFile(a, folder, 2);
    ASSERT_TRUE(changed.has_value());
    EXPECT_NE(changed, first);
    // No cover, no file.
    EXPECT_FALSE(CoverArtFile(WidePath(Fixtures() + "/none/song.mp3"), folder, 2).has_value());

    // At most two pictures stay, the newest.
    ASSERT_TRUE(CoverArtFile(WidePath(songs + "/b.mp3"), folder, 2).has_value());
    std::optional<std::string> newest = CoverArtFile(WidePath(songs + "/c.mp3"), folder, 2);
    ASSERT_TRUE(newest.has_value());
    int files = 0;
    for (const DirEntry& entry : ListDirectory(folder)) files += entry.isDirectory ? 0 : 1;
    EXPECT_EQ(files, 2);
    EXPECT_TRUE(FileExists(WidePath(*newest)));
}

}  // namespace
}  // namespace vl

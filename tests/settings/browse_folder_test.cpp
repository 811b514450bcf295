/*
 * Tests the helpers behind the folder browser: size texts, suffix matching of file names, and the
 * file and folder listings of a real tree on disk. BrowseTreeTest builds one tree per test, with a
 * directory named like a music file, files of five bytes each and a symbolic link back to the
 * root. The listing tests read that tree through ListBrowseFiles and ListBrowseFolders and compare
 * paths relative to the root.
 */
#include "settings/browse_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace vl {
namespace {

TEST(BrowseFolderTest, SizeTexts) {
    struct Row {
        uint64_t size;
        const wchar_t* text;
    };
    // Sizes up to 1024 stay in bytes, larger ones up to 1048576 go to KB with one decimal, and
    // larger still go to MB, with no larger unit: 5368709120 is 5120 MB.
    for (const Row& row : {Row{0, L"0B"}, Row{1024, L"1024B"}, Row{1025, L"1.0KB"}, Row{1048576, L"1024.0KB"},
                           Row{1048577, L"1.0MB"}, Row{5368709120ull, L"5120.0MB"}}) {
        SCOPED_TRACE(row.size);
        EXPECT_EQ(FormatBrowseSize(row.size), row.text);
    }
}

TEST(BrowseFolderTest, ExtensionsMatchTheEndIgnoringCase) {
    struct Row {
        const wchar_t* name;
        const wchar_t* entry;
        bool match;
    };
    // Matching is a plain suffix test, so "amp3" matches "mp3". An entry with a dot needs that
    // dot, a name equal to the bare word does not match, and an empty entry matches nothing.
    for (const Row& row : {Row{L"a.MP3", L"mp3", true}, Row{L"amp3", L"mp3", true}, Row{L"a.mp3.txt", L"mp3", false},
                           Row{L"blue.GPS", L".gps", true}, Row{L"gps", L".gps", false}, Row{L"a.mp3", L"", false}}) {
        SCOPED_TRACE(WideToUtf8(row.name));
        EXPECT_EQ(MatchesExtension(row.name, row.entry), row.match);
    }
}

class BrowseTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = test::TempDir();
        // The directory "folder.mp3" has a matching name, but it must never be listed as a file.
        for (const char* dir : {"/sub", "/sub/deeper", "/sub2", "/folder.mp3"}) mkdir((root + dir).c_str(), 0755);
        for (const char* file : {"/b.mp3", "/a.MP3", "/c.ogg", "/d.txt", "/sub/x.mp3", "/sub/deeper/y.ogg",
                                 "/sub2/z.wav", "/sub2/w.mp3"})
            ASSERT_TRUE(test::WriteFile(root + file, "12345"));
        // A link back up must not be walked, or the listing would never end.
        ASSERT_EQ(symlink(root.c_str(), (root + "/sub/loop").c_str()), 0);
    }

    std::vector<std::wstring> Names(bool subfolders, size_t maxPath = 4096) {
        std::vector<std::wstring> out;
        std::wstring base = WidePath(root);
        // Entries are passed as mp3, ogg, wav, and that order groups the files: in sub2, w.mp3
        // comes before z.wav.
        for (const BrowseFile& f : ListBrowseFiles(base, {L"mp3", L"ogg", L"wav"}, subfolders, maxPath)) {
            EXPECT_EQ(f.size, 5u);
            EXPECT_EQ(BaseName(f.path), f.name);
            // The leading separator is dropped along with the root, leaving paths such as
            // "sub/x.mp3".
            out.push_back(f.path.substr(base.size() + 1));
        }
        return out;
    }

    std::string root;
};

// Each folder's files come grouped by extension entry, then its sub-folders' files, depth first.
TEST_F(BrowseTreeTest, SubFoldersFollowTheFolderOwnFilesDepthFirst) {
    EXPECT_EQ(Names(false), (std::vector<std::wstring>{L"a.MP3", L"b.mp3", L"c.ogg"}));
    EXPECT_EQ(Names(true), (std::vector<std::wstring>{L"a.MP3", L"b.mp3", L"c.ogg", L"sub/x.mp3", L"sub/deeper/y.ogg",
                                                      L"sub2/w.mp3", L"sub2/z.wav"}));
}

TEST_F(BrowseTreeTest, PathsTheCallerCannotHoldAreLeftOut) {
    size_t limit = WidePath(root).size() + 7;  // "/b.mp3" fits with its terminator, "/sub/x.mp3" does not
    EXPECT_EQ(Names(true, limit), (std::vector<std::wstring>{L"a.MP3", L"b.mp3", L"c.ogg"}));
}

TEST_F(BrowseTreeTest, FoldersOfTheTree) {
    mkdir((root + "/.cache").c_str(), 0755);
    mkdir((root + "/.a").c_str(), 0755);
    std::vector<BrowseFolder> folders = ListBrowseFolders(WidePath(root), false);
    // The two dot folders are left out here. Only "sub" has children, its "deeper" folder, so a
    // folder that holds only files, like sub2, reports none.
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].name, L"folder.mp3");
    EXPECT_FALSE(folders[0].hasChildren);
    EXPECT_EQ(folders[1].name, L"sub");
    EXPECT_TRUE(folders[1].hasChildren);
    EXPECT_EQ(folders[2].name, L"sub2");
    EXPECT_FALSE(folders[2].hasChildren);
    // Hidden folders, when asked for, after the others.
    std::vector<std::wstring> names;
    for (const BrowseFolder& folder : ListBrowseFolders(WidePath(root), true)) names.push_back(folder.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"folder.mp3", L"sub", L"sub2", L".a", L".cache"}));
    // A missing folder yields empty listings, not a failure.
    EXPECT_TRUE(ListBrowseFolders(WidePath(root + "/gone"), true).empty());
    EXPECT_TRUE(ListBrowseFiles(WidePath(root + "/gone"), {L"mp3"}, true, 4096).empty());
    // The root item stands for "/".
    EXPECT_EQ(BrowseChildPath(L"", L"home"), L"/home");
}

TEST(BrowseFolderTest, KernelTreesAreNotWalked) {
    // Every file found must sit directly in /proc, so nothing below it was walked.
    for (const BrowseFile& f : ListBrowseFiles(L"/proc", {L"status", L"maps"}, true, 4096))
        EXPECT_EQ(DirName(f.path), L"/proc") << WideToUtf8(f.path);
}

}  // namespace
}  // namespace vl

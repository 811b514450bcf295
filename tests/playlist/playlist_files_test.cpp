// M3U and PLS texts: reading and writing without a playlist around them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "engine/input/file_formats.h"
#include "platform/text.h"
#include "ui/playlist_files.h"

namespace vl {
namespace {

// The expected path and title of one parsed entry. The length in PlaylistFileItem is not compared.
struct Item {
    std::wstring path;
    std::wstring title;
};

// The size is asserted first, so a short result stops before got is indexed past its end. The
// ASSERT returns only from this helper, and the calling test goes on with its other rows.
void ExpectItems(const std::vector<PlaylistFileItem>& got, const std::vector<Item>& want, const std::string& label) {
    ASSERT_EQ(got.size(), want.size()) << label;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].path, want[i].path) << label << " item " << i;
        EXPECT_EQ(got[i].title, want[i].title) << label << " item " << i;
    }
}

// Each test starts with the ANSI code page pinned to UTF-8, so the byte strings in the rows decode
// as UTF-8. TearDown hands back an empty name, which leaves no page pinned for later tests.
class PlaylistFilesTest : public ::testing::Test {
protected:
    void SetUp() override { SetAnsiCodePage("UTF-8"); }
    void TearDown() override { SetAnsiCodePage(""); }
};

TEST_F(PlaylistFilesTest, M3uLines) {
    struct Row {
        const char* label;
        std::string text;
        std::vector<Item> want;
    };
    // "spaces after comma" shows that blanks after the EXTINF comma are dropped from the title,
    // while "leading spaces" shows that blanks before a path stay. The NUL row gives its length,
    // 17, explicitly: 5 bytes of "a.mp3", the NUL, 5 of "junk\n" and 6 of "b.mp3\n". Without it
    // the string would end at the NUL.
    const Row rows[] = {
        {"header and extinf", "#EXTM3U\n#EXTINF:123,Artist - Song\nsong.mp3\n", {{L"song.mp3", L"Artist - Song"}}},
        {"spaces after comma", "#EXTINF:5,  Two spaces\na.mp3\n", {{L"a.mp3", L"Two spaces"}}},
        {"no comma", "#EXTINF:5\na.mp3\n", {{L"a.mp3", L""}}},
        {"nothing after comma", "#EXTINF:5,   \na.mp3\n", {{L"a.mp3", L""}}},
        {"comma inside title", "#EXTINF:-1,A, B\na.mp3\n", {{L"a.mp3", L"A, B"}}},
        {"lower-case extinf is a comment", "#extinf:1,T\na.mp3\n", {{L"a.mp3", L""}}},
        {"title is cleared after a path", "#EXTINF:1,T\na.mp3\nb.mp3\n", {{L"a.mp3", L"T"}, {L"b.mp3", L""}}},
        {"later extinf wins", "#EXTINF:1,T\n#EXTINF:2,U\na.mp3\n", {{L"a.mp3", L"U"}}},
        {"no header, CRLF, trailing blanks, comments, blank lines",
         "# a comment\r\n\r\nsub dir/a b.mp3  \r\n\n   \nhttp://127.0.0.1:8000/live\r\n",
         {{L"sub dir/a b.mp3", L""}, {L"http://127.0.0.1:8000/live", L""}}},
        {"last line without line end", "x.ogg", {{L"x.ogg", L""}}},
        {"windows separators kept as written", "Music\\Album\\t.mp3\n", {{L"Music\\Album\\t.mp3", L""}}},
        {"NUL ends a line", std::string("a.mp3\0junk\nb.mp3\n", 17), {{L"a.mp3", L""}, {L"b.mp3", L""}}},
        {"leading spaces belong to the path", "  a.mp3\n", {{L"  a.mp3", L""}}},
        {"empty", "", {}},
        {"byte-order mark before the first path", "\xEF\xBB\xBF" "a.mp3\nb.mp3\n", {{L"a.mp3", L""}, {L"b.mp3", L""}}},
    };
    for (const Row& row : rows) ExpectItems(ParseM3u(row.text), row.want, row.label);
}

TEST_F(PlaylistFilesTest, M3uTextIsInTheAnsiCodePage) {
    // The page is switched inside the test, and TearDown still resets it. Here the byte 0xE9 reads
    // as é, both in the title and in the path.
    SetAnsiCodePage("ISO-8859-1");
    ExpectItems(ParseM3u("#EXTINF:1,Caf\xE9\nd\xE9j\xE0.mp3\n"), {{L"d\u00E9j\u00E0.mp3", L"Caf\u00E9"}}, "latin1");
    // The item lies under /m, so it is written relative to /m as "déjà.mp3". The title and path
    // come out as single Latin-1 bytes.
    std::string written = FormatM3u(L"/m", {{L"/m/d\u00E9j\u00E0.mp3", L"Caf\u00E9", 3}});
    EXPECT_EQ(written, "#EXTM3U\n#EXTINF:3,Caf\xE9\nd\xE9j\xE0.mp3\n");
    // What the code page cannot hold is written in UTF-8, never as '?', and reads back whole.
    written = FormatM3u(L"/m", {{L"/m/\u65E5\u672C.mp3", L"\u65E5\u672C", 1}});
    EXPECT_EQ(written, "#EXTM3U\n#EXTINF:1,\xE6\x97\xA5\xE6\x9C\xAC\n\xE6\x97\xA5\xE6\x9C\xAC.mp3\n");
    // Reading the UTF-8 bytes back while the page is still ISO-8859-1 must give the CJK text, not
    // one Latin-1 character per byte.
    ExpectItems(ParseM3u(written), {{L"\u65E5\u672C.mp3", L"\u65E5\u672C"}}, "utf-8 in a latin1 list");
}

// With no code page set, the environment variable removed and LC_CTYPE at "C", the page is
// expected to be UTF-8. The variable and locale are restored at the end, and no ASSERT in this
// body can skip that.
TEST_F(PlaylistFilesTest, CLocaleReadsAsUtf8) {
    SetAnsiCodePage("");
    const char* saved = std::getenv("VERSOLUNE_CODEPAGE");
    // The value is copied because unsetenv and setenv may invalidate the pointer that getenv
    // returned.
    std::string keep = saved ? saved : "";
    unsetenv("VERSOLUNE_CODEPAGE");
    // The locale name is copied into a std::string because a later setlocale call may overwrite
    // the buffer it returned.
    std::string locale = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(GetAnsiCodePage(), "UTF-8");
    ExpectItems(ParseM3u(FormatM3u(L"/m", {{L"/m/\u65E5\u672C.mp3", L"", -1}})), {{L"\u65E5\u672C.mp3", L""}}, "C locale");
    std::setlocale(LC_CTYPE, locale.c_str());
    if (saved) setenv("VERSOLUNE_CODEPAGE", keep.c_str(), 1);
}

TEST_F(PlaylistFilesTest, PlsKeys) {
    struct Row {
        const char* label;
        std::string text;
        std::vector<Item> want;
    };
    // The section name is case-sensitive, and the first [playlist] section is the only one read. A
    // missing number ends the scan: with File1, File2 and File4, File4 is never reached. When a
    // key repeats, its first value wins. A key with a blank before it or before its '=' matches
    // nothing.
    const Row rows[] = {
        {"titles, other keys ignored",
         "[playlist]\nNumberOfEntries=2\nFile1=a.mp3\nTitle1=First  \nLength1=10\nFile2=http://127.0.0.1/s\nVersion=2\n",
         {{L"a.mp3", L"First"}, {L"http://127.0.0.1/s", L""}}},
        {"byte-order mark before the section", "\xEF\xBB\xBF[playlist]\r\nFile1=a.mp3\r\n", {{L"a.mp3", L""}}},
        {"gap stops the scan", "[playlist]\nFile1=a.mp3\nFile2=b.mp3\nFile4=d.mp3\n", {{L"a.mp3", L""}, {L"b.mp3", L""}}},
        {"capital section name", "[Playlist]\nFile1=a.mp3\n", {}},
        {"keys in any order, CRLF, empty title",
         "[playlist]\r\nTitle1=\r\nFile2=Dir\\b.mp3\r\nFile1=a.mp3\r\n",
         {{L"a.mp3", L""}, {L"Dir\\b.mp3", L""}}},
        {"other section before and after",
         "[other]\nFile1=no.mp3\n[playlist]\nFile1=a.mp3\n[next]\nFile2=no.mp3\n", {{L"a.mp3", L""}}},
        {"only the first section of the name", "[playlist]\nFile1=a.mp3\n[playlist]\nFile2=b.mp3\n", {{L"a.mp3", L""}}},
        {"comment and blank before key", "[playlist]\n;File1=no.mp3\n File1=no.mp3\nFile1 =no.mp3\n", {}},
        {"first of repeated keys", "[playlist]\nFile1=a.mp3\nFile1=b.mp3\n", {{L"a.mp3", L""}}},
        {"no section", "File1=a.mp3\n", {}},
        {"a path longer than a line of a settings file", "[playlist]\nFile1=/" + std::string(300, 'x') + ".mp3\n",
         {{L"/" + std::wstring(300, L'x') + L".mp3", L""}}},
        {"empty", "", {}},
    };
    for (const Row& row : rows) ExpectItems(ParsePls(row.text), row.want, row.label);
}

// "/card/musicx" is not under "/card/music", so it is written absolute: a parent must end at a
// separator. Line breaks in titles become spaces, and "two\nlines\r" turns into "two lines ". An
// item whose path holds a newline is dropped. "#1 hit.mp3" stays absolute because a relative line
// starting with '#' would read as a comment. The %-sequences are written literally.
TEST_F(PlaylistFilesTest, M3uWriting) {
    std::vector<PlaylistFileItem> items = {
        {L"/card/music/a.mp3", L"Artist - A", 215},
        {L"/card/music/sub/b.ogg", L"b", -1},
        {L"/other/c.wav", L"100% pure %s %d", 1},
        {L"/card/musicx/d.mp3", L"d", 2},
        {L"http://127.0.0.1:8000/live", L"Radio", -1},
        {L"/card/music/e.mp3", L"two\nlines\r", 4},
        {L"/card/music/bad\nname.mp3", L"skipped", 5},
        {L"/card/music/#1 hit.mp3", L"hash", 6},
    };
    EXPECT_EQ(FormatM3u(L"/card/music", items),
              "#EXTM3U\n"
              "#EXTINF:215,Artist - A\na.mp3\n"
              "#EXTINF:-1,b\nsub/b.ogg\n"
              "#EXTINF:1,100% pure %s %d\n/other/c.wav\n"
              "#EXTINF:2,d\n/card/musicx/d.mp3\n"
              "#EXTINF:-1,Radio\nhttp://127.0.0.1:8000/live\n"
              "#EXTINF:4,two lines \ne.mp3\n"
              "#EXTINF:6,hash\n/card/music/#1 hit.mp3\n");
    EXPECT_EQ(FormatM3u(L"/card/music", {}), "#EXTM3U\n");
}

TEST_F(PlaylistFilesTest, PlsWriting) {
    const std::vector<PlaylistFileItem> items = {
        {L"/card/music/a.mp3", L"two\nlines", 215}, {L"/card/music/bad\nname.mp3", L"skipped", 5},
        {L"http://127.0.0.1:8000/live", L"Radio", -1}};
    // The entry with the bad name is dropped without using up a number, so the URL becomes File2.
    // NumberOfEntries counts only what was written.
    EXPECT_EQ(FormatPls(L"/card/music", items),
              "[playlist]\nFile1=a.mp3\nTitle1=two lines\nLength1=215\n"
              "File2=http://127.0.0.1:8000/live\nTitle2=Radio\nLength2=-1\nNumberOfEntries=2\nVersion=2\n");
}

TEST_F(PlaylistFilesTest, WrittenListsReadBack) {
    std::vector<PlaylistFileItem> items = {{L"/p/a b.mp3", L"T1", 3}, {L"/q/c.ogg", L"", -1}, {L"/p/#1.mp3", L"", 1}};
    const std::vector<Item> back = {{L"a b.mp3", L"T1"}, {L"/q/c.ogg", L""}, {L"/p/#1.mp3", L""}};
    ExpectItems(ParseM3u(FormatM3u(L"/p", items)), back, "M3U");
    // In PLS a leading '#' is harmless, so "/p/#1.mp3" is written and read back relative as
    // "#1.mp3". In M3U it stays absolute. "/q/c.ogg" lies outside /p and stays absolute in both.
    ExpectItems(ParsePls(FormatPls(L"/p", items)), {back[0], back[1], {L"#1.mp3", L""}}, "PLS");
}

// Only the first three characters of the file's own extension count, in any case.
TEST_F(PlaylistFilesTest, PlaylistByName) {
    const auto M3u = PlaylistSyntax::kM3u, Pls = PlaylistSyntax::kPls, None = PlaylistSyntax::kNone;
    struct Row {
        const wchar_t* path;
        PlaylistSyntax syntax;
    };
    // "list.m3u8" counts as M3U and "x." as none. "/a.m3u/list" is none because the extension is
    // taken only from the last path component.
    const Row rows[] = {{L"/a/list.m3u", M3u},  {L"/a/LIST.M3U", M3u}, {L"/a/list.m3u8", M3u},
                        {L"/a/list.Pls", Pls},  {L"/a/list", None},    {L"/a/x.mp3", None},
                        {L"/a/x.", None},       {L"/a.m3u/list", None}, {L"list.pls", Pls}};
    for (const Row& row : rows) EXPECT_EQ(PlaylistSyntaxOfName(row.path), row.syntax) << NativePath(row.path);
}

}  // namespace
}  // namespace vl

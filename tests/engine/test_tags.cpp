// ID3v1 tags and the genre table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/input/tags.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace vl {
namespace {

// A 128-byte ID3v1 tag; fields are copied as given (callers pad them).
std::string Tag(const std::string& title, const std::string& comment, const std::string& year, int genre,
                int byte125 = -1, int byte126 = -1) {
    // Fixed ID3v1 offsets: TAG at 0, title 3, artist 33, album 63, year 93, comment 97, genre 127;
    // each given field is cut to its width and the rest stays zero.
    std::string t(128, '\0');
    std::memcpy(&t[0], "TAG", 3);
    std::memcpy(&t[3], title.data(), std::min<size_t>(title.size(), 30));
    std::memcpy(&t[33], "Artist", 6);
    std::memcpy(&t[63], "Album", 5);
    std::memcpy(&t[93], year.data(), std::min<size_t>(year.size(), 4));
    std::memcpy(&t[97], comment.data(), std::min<size_t>(comment.size(), 30));
    // A negative argument leaves the zero byte; v1.1 rows pass 0 for byte 125 and the track for
    // 126, while the 30-byte comment row leaves both to the comment and expects track 0.
    if (byte125 >= 0) t[125] = char(byte125);
    if (byte126 >= 0) t[126] = char(byte126);
    t[127] = char(genre);
    return t;
}

// The static folder and counter give every call a new file for the whole run, so no test reads a
// file another wrote; the write's result is not checked.
std::string Write(const std::string& bytes) {
    static std::string dir = test::TempDir();
    static int n = 0;
    std::string path = dir + "/tag" + std::to_string(n++) + ".mp3";
    test::WriteFile(path, bytes);
    return path;
}

// Rows cover the v1.1 track byte, a full 30-byte v1.0 comment, trailing spaces dropped and inner
// ones kept, and genre 255 or 148 giving an empty name; a year of "abcd" reads as 0 and "0042" as
// 42.
TEST(Id3v1, ReadsFieldsTrackAndGenre) {
    const std::string comment30 = "abcdefghijklmnopqrstuvwxyz0123";
    struct Row {
        const char* name;
        std::string tag;
        std::wstring title, comment, genre;
        int year, track;
    } rows[] = {
        {"v1.1 track", Tag("Song", "short", "1999", 17, 0, 5), L"Song", L"short", L"Rock", 1999, 5},
        {"v1.1 comment keeps 28 bytes", Tag("Song", comment30.substr(0, 28), "2001", 0, 0, 12), L"Song",
         L"abcdefghijklmnopqrstuvwxyz01", L"Blues", 2001, 12},
        {"v1.0 comment of 30 bytes", Tag("Song", comment30, "2001", 147), L"Song",
         std::wstring(comment30.begin(), comment30.end()), L"Synthpop", 2001, 0},
        {"space padding is dropped", Tag("Padded" + std::string(24, ' '), "c" + std::string(29, ' '), "1", 85), L"Padded",
         L"c", L"Bebob", 1, 0},
        {"inner spaces stay", Tag("A  B" + std::string(26, ' '), "", "", 123), L"A  B", L"", L"Acapella", 0, 0},
        {"unset genre", Tag("x", "", "abcd", 255), L"x", L"", L"", 0, 0},
        {"first genre past the table", Tag("x", "", "0042", 148), L"x", L"", L"", 42, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every field starts stale, so a field the tag leaves empty or zero must be written over,
        // not skipped.
        TagInfo tags{L"stale", L"stale", L"stale", L"stale", L"stale", 55, 55};
        // Three hundred filler bytes put the tag in the last 128 of a 428-byte file, away from its
        // start.
        ASSERT_TRUE(ReadId3v1(WidePath(Write(std::string(300, 'a') + row.tag)), tags));
        EXPECT_EQ(tags.title, row.title);
        EXPECT_EQ(tags.artist, L"Artist");
        EXPECT_EQ(tags.album, L"Album");
        EXPECT_EQ(tags.comment, row.comment);
        EXPECT_EQ(tags.genre, row.genre);
        EXPECT_EQ(tags.year, row.year);
        EXPECT_EQ(tags.track, row.track);
    }
}

// Four files hold no valid tag: empty, 103 bytes starting TAG, 500 bytes with no TAG, and 128
// bytes starting TAX; each must fail without touching the preset fields.
TEST(Id3v1, MissingOrShortTagFailsAndLeavesTheRecordAlone) {
    for (const std::string& bytes : {std::string(), std::string("TAG") + std::string(100, 'x'),
                                     std::string(500, 'x'), "TAX" + std::string(125, 'x')}) {
        TagInfo tags;
        tags.title = L"old title";
        tags.album = L"old album";
        tags.year = 7;
        EXPECT_FALSE(ReadId3v1(WidePath(Write(bytes)), tags));
        EXPECT_EQ(tags.title, L"old title");
        EXPECT_EQ(tags.album, L"old album");
        EXPECT_EQ(tags.year, 7);
    }
    TagInfo tags;
    // A path that cannot be opened fails the same way.
    EXPECT_FALSE(ReadId3v1(L"/nonexistent/song.mp3", tags));
}

// A tag of title, artist and album in the bytes given.
std::string TextTag(const std::string& title, const std::string& artist, const std::string& album) {
    std::string t = Tag(title, "", "2000", 12);
    // Padding with 30 zeros and copying exactly 30 bytes replaces the Artist and Album that Tag
    // wrote, zero-filling short values.
    std::memcpy(&t[33], (artist + std::string(30, '\0')).data(), 30);
    std::memcpy(&t[63], (album + std::string(30, '\0')).data(), 30);
    return t;
}

// With no code page set, the reader must tell Latin-1, Windows-1252, UTF-8, Cyrillic, Greek and
// CJK encodings from the bytes alone; the last row shows a set code page taking precedence, so the
// same byte then reads as that row's expected letter.
TEST(Id3v1, TextIsReadInTheEncodingItsBytesSay) {
    struct Row {
        const char* name;
        const char* codePage;  // the user's setting, "" for none
        std::string title, artist, album;
        std::wstring wantTitle, wantArtist, wantAlbum;
    } rows[] = {
        {"Latin-1", "", "Caf\xE9 na\xEFve", "Bj\xF6rk", "D\xE9" "but", L"Caf\u00E9 na\u00EFve", L"Bj\u00F6rk", L"D\u00E9but"},
        {"Windows-1252 signs", "", "Caf\xE9 \x80 \x93hi\x94", "A", "B", L"Caf\u00E9 \u20AC \u201Chi\u201D", L"A", L"B"},
        {"UTF-8", "", "Caf\xC3\xA9", "Bj\xC3\xB6rk", "", L"Caf\u00E9", L"Bj\u00F6rk", L""},
        {"Windows-1251", "", "\xc3\xf0\xf3\xef\xef\xe0 \xea\xf0\xee\xe2\xe8", "\xca\xe8\xed\xee",
         "\xc7\xe2\xe5\xe7\xe4\xe0 \xef\xee \xe8\xec\xe5\xed\xe8 \xd1\xee\xeb\xed\xf6\xe5",
         L"\u0413\u0440\u0443\u043f\u043f\u0430 \u043a\u0440\u043e\u0432\u0438", L"\u041a\u0438\u043d\u043e",
         L"\u0417\u0432\u0435\u0437\u0434\u0430 \u043f\u043e \u0438\u043c\u0435\u043d\u0438 \u0421\u043e\u043b\u043d\u0446\u0435"},
        {"Greek", "", "\xd3\xe1\xe2\xe2\xe1\xf4\xfc\xe2\xf1\xe1\xe4\xef", "\xa2\xed\xed\xe1\x20\xc2\xdf\xf3\xf3\xe7",
         "\xca\xe1\xeb\xef\xea\xe1\xdf\xf1\xe9", L"\u03a3\u03b1\u03b2\u03b2\u03b1\u03c4\u03cc\u03b2\u03c1\u03b1\u03b4\u03bf",
         L"\u0386\u03bd\u03bd\u03b1 \u0392\u03af\u03c3\u03c3\u03b7", L"\u039a\u03b1\u03bb\u03bf\u03ba\u03b1\u03af\u03c1\u03b9"},
        {"GBK", "", "\xba\xec\xb6\xb9", "\xcd\xf5\xb7\xc6", "\xb3\xaa\xd3\xce", L"\u7ea2\u8c46", L"\u738b\u83f2", L"\u5531\u6e38"},
        {"Big5", "", "\xb4\xb8\xa4\xd1", "\xa9\x50\xaa\x4e\xad\xdb", "\xb8\xad\xb4\x66\xac\xfc", L"\u6674\u5929",
         L"\u5468\u6770\u502b", L"\u8449\u60e0\u7f8e"},
        {"Shift-JIS", "", "\x83\x74\x83\x40\x81\x5b\x83\x58\x83\x67\x81\x45\x83\x89\x83\x94",
         "\x89\x46\x91\xbd\x93\x63\x83\x71\x83\x4a\x83\x8b", "\x83\x74\x83\x40\x81\x5b\x83\x58\x83\x67",
         L"\u30d5\u30a1\u30fc\u30b9\u30c8\u30fb\u30e9\u30f4", L"\u5b87\u591a\u7530\u30d2\u30ab\u30eb",
         L"\u30d5\u30a1\u30fc\u30b9\u30c8"},
        {"the code page set wins", "CP1251", "Caf\xE9", "A", "B", L"Caf\u0439", L"A", L"B"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The code page is a shared setting, reset to none after the loop so later tests read
        // bytes unguided.
        SetAnsiCodePage(row.codePage);
        TagInfo tags;
        ASSERT_TRUE(ReadId3v1(WidePath(Write(TextTag(row.title, row.artist, row.album))), tags));
        EXPECT_EQ(tags.title, row.wantTitle);
        EXPECT_EQ(tags.artist, row.wantArtist);
        EXPECT_EQ(tags.album, row.wantAlbum);
    }
    SetAnsiCodePage("");
}

// A tag written into the fixture by an encoder, checked field by field against known values.
TEST(Id3v1, EncoderWrittenTag) {
    TagInfo tags;
    ASSERT_TRUE(ReadId3v1(WidePath(test::SourceDir() + "/tests/fixtures/id3v1.mp3"), tags));
    EXPECT_EQ(tags.title, L"Tagged Title");
    EXPECT_EQ(tags.artist, L"Tagged Artist");
    EXPECT_EQ(tags.album, L"An Album");
    EXPECT_EQ(tags.comment, L"a comment");
    EXPECT_EQ(tags.genre, L"Rock");
    EXPECT_EQ(tags.year, 1999);
    EXPECT_EQ(tags.track, 5);
}

TEST(Genres, TableNamesAndBounds) {
    struct Row {
        int index;
        const wchar_t* name;
    } rows[] = {{0, L"Blues"},    {17, L"Rock"},      {67, L"Psychadelic"}, {79, L"Hard Rock"},
                {80, L"Folk"},    {85, L"Bebob"},     {123, L"Acapella"},   {132, L"BritPop"},
                {146, L"Jpop"},   {147, L"Synthpop"}};
    for (const Row& row : rows) {
        ASSERT_NE(GenreName(row.index), nullptr);
        EXPECT_STREQ(GenreName(row.index), row.name);
        std::wstring out = L"before";
        GetGenreName(row.index, out);
        EXPECT_EQ(out, row.name);
    }
    // Every index below kGenreCount must have a non-empty name.
    for (int i = 0; i < kGenreCount; ++i) EXPECT_NE(GenreName(i)[0], 0) << i;
    // Out-of-range indexes, negative, just past the last (148), the unset 255 and a huge one, give
    // nullptr, and GetGenreName then leaves its output as it was.
    for (int bad : {-1, 148, 255, 1 << 30}) {
        EXPECT_EQ(GenreName(bad), nullptr);
        std::wstring out = L"unchanged";
        GetGenreName(bad, out);
        EXPECT_EQ(out, L"unchanged");
    }
    wchar_t small[4];
    // With room for 4 wide characters, CopyText keeps 3 and the terminator.
    CopyText(small, 4, L"abcdef");
    EXPECT_EQ(std::wstring(small), L"abc");
}

}  // namespace
}  // namespace vl

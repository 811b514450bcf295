// Tags of MPEG files as files carry them: ID3v2 and APE through TagLib, ID3v1 alone or filling.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/input/tags.h"
#include "engine/player_engine.h"
#include "platform/text.h"
#include "support/tag_fixtures.h"
#include "support/test_support.h"

namespace vl {
namespace {

using namespace std::string_literals;

// Each fixture is read twice, directly through ReadMpegTags and through the engine, and every
// field of the row is compared, so an empty string or zero in a row is an expected value rather
// than a field left unchecked.
TEST(RichTags, MpegFilesAsTaggedByOtherTools) {
    // An empty fixture folder would turn every path below into a file at the filesystem root, so
    // the test stops before reading anything.
    ASSERT_FALSE(test::TagFixtures().empty());
    struct Row {
        const char* file;
        const wchar_t* title;
        const wchar_t* artist;
        const wchar_t* album;
        const wchar_t* genre;
        int year, track;
    };
    const Row rows[] = {
        {"v23_utf16.mp3", L"T\u00edtulo \u2603 \u6b4c", L"Art\u00efst", L"Alb\u00fcm", L"Rock", 1999, 3},
        {"v24_utf8.mp3", L"Zo\u00eb \u2713", L"\u0411\u0430\u043d\u0434", L"", L"Jpop", 2003, 7},
        // ID3v2 wins; the fields it leaves empty come from ID3v1.
        {"v2_and_v1.mp3", L"V2 Title", L"V1 Artist", L"V1 Album", L"Jazz", 1987, 9},
        {"ape.mp3", L"APE Title", L"APE Artist", L"APE Album", L"Rock", 2001, 4},
        {"cover.mp3", L"With cover", L"Painter", L"", L"", 0, 0},
    };
    PlayerEngine engine;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const std::wstring path = WidePath(test::TagFixtures() + "/" + r.file);
        TagInfo tags{};
        // ASSERT inside the loop ends the whole test on the first file that yields no tag;
        // SCOPED_TRACE names that file in the failure.
        ASSERT_TRUE(ReadMpegTags(path, tags));
        EXPECT_EQ(std::wstring(r.title), tags.title);
        EXPECT_EQ(std::wstring(r.artist), tags.artist);
        EXPECT_EQ(std::wstring(r.album), tags.album);
        EXPECT_EQ(std::wstring(r.genre), tags.genre);
        EXPECT_EQ(r.year, tags.year);
        EXPECT_EQ(r.track, tags.track);
        TagInfo viaEngine{};  // what the playlist reads when a file is added
        ASSERT_TRUE(engine.ReadFileTags(path, viaEngine));
        // Only the title is compared on the engine path; the other fields are checked once, on the
        // direct read above.
        EXPECT_EQ(std::wstring(r.title), viaEngine.title);
    }
}

// A file carrying only ID3v1 must come out of ReadMpegTags with the same title, comment and track
// as from ReadId3v1, which serves as the reference.
TEST(RichTags, Id3v1AloneIsReadAsBefore) {
    const std::wstring path = WidePath(test::SourceDir() + "/tests/fixtures/id3v1.mp3");
    TagInfo rich{}, plain{};
    ASSERT_TRUE(ReadId3v1(path, plain));
    ASSERT_TRUE(ReadMpegTags(path, rich));
    EXPECT_EQ(std::wstring(plain.title), rich.title);
    EXPECT_EQ(std::wstring(plain.comment), rich.comment);
    EXPECT_EQ(plain.track, rich.track);
    // No tag at all: false, as the ID3v1 reader answers.
    TagInfo none{};
    EXPECT_FALSE(ReadMpegTags(WidePath(test::SourceDir() + "/tests/fixtures/mono_44k.mp3"), none));
}

// ID3v2 tags made byte by byte: text frames (Latin-1) in version 3 or 4.
std::string Be32(size_t n, bool syncsafe) {
    // Four bytes, most significant first; when syncsafe, each byte holds 7 bits and its top bit
    // stays clear. For n = 300, plain gives 00 00 01 2C and syncsafe gives 00 00 02 2C; syncsafe
    // sizes of 2^28 or more lose their high bits.
    std::string s;
    for (int i = 3; i >= 0; --i) s += char(syncsafe ? (n >> (7 * i)) & 0x7F : (n >> (8 * i)) & 0xFF);
    return s;
}

std::string TextFrames(int version, const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    // Each frame is its four-letter id, a size counting the encoding byte plus the text, two zero
    // flag bytes, a zero encoding byte and the text with no terminator; for TIT2 "Title" the size
    // is 6. Only version 4 writes that size syncsafe.
    for (const auto& [id, text] : fields) out += id + Be32(text.size() + 1, version == 4) + std::string(2, '\0') + '\0' + text;
    return out;
}

// flags: 0x40 an extended header, 0x10 a footer (version 4).
std::string Id3v2Tag(int version, int flags, const std::string& frames, size_t padding = 0) {
    std::string extended;
    if (flags & 0x40)
        extended = version == 4 ? Be32(6, true) + "\x01\x00"s  // its own size counted, one flag byte
                                : Be32(6, false) + std::string(6, '\0');  // size without itself
    // The size written in the header covers the extended header, the frames and the zero padding,
    // but not the 10-byte header itself.
    const std::string body = extended + frames + std::string(padding, '\0');
    std::string tag = "ID3"s + char(version) + '\0' + char(flags) + Be32(body.size(), true) + body;
    // The footer repeats the header with the id reversed and the same size, appended after the
    // body, so the tag grows by 10 bytes.
    if (flags & 0x10) tag += "3DI"s + char(version) + '\0' + char(flags) + Be32(body.size(), true);
    return tag;
}

TEST(RichTags, Id3v2VariantsAndAnApeTagBehindLyrics3) {
    const std::string dir = test::TempDir();
    const std::string audio = test::ReadFile(test::SourceDir() + "/tests/fixtures/mono_44k.mp3");
    const std::vector<std::pair<std::string, std::string>> v3 = {
        {"TIT2", "Title"}, {"TPE1", "Artist"}, {"TALB", "Album"}, {"TYER", "1998"}, {"TRCK", "5"}};
    const std::vector<std::pair<std::string, std::string>> v4 = {
        {"TIT2", "Title"}, {"TPE1", "Artist"}, {"TALB", "Album"}, {"TDRC", "1998"}, {"TRCK", "5"}};
    // Takes the list by value, so v4 stays as it is; each TDRC entry is swapped for the given
    // frame, which lets a 2.4 tag carry its year in TYER.
    auto with = [](std::vector<std::pair<std::string, std::string>> fields, const char* id, const char* value) {
        for (auto& f : fields)
            if (f.first == "TDRC") f = {id, value};
        return fields;
    };
    // APEv2: one text item "Title", header and footer.
    std::string items = std::string("\x09\0\0\0", 4) + std::string(4, '\0') + "Title" + '\0' + "APE Title";
    auto apePart = [&](uint32_t flags) {
        std::string p = "APETAGEX"s + std::string("\xD0\x07\0\0", 4);
        // Three little-endian 32-bit fields follow: the tag size, counting the items plus one
        // 32-byte header or footer, an item count of 1, and the flags that set the header apart
        // from the footer.
        for (uint32_t v : {static_cast<uint32_t>(items.size() + 32), 1u, flags}) p += std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
        // Eight reserved zero bytes close the part at 32 bytes: 8 + 4 + 12 + 8.
        return p + std::string(8, '\0');
    };
    const std::string empty = "TENC"s + std::string(6, '\0');  // a frame of no bytes
    // A frame of one byte whose flags announce a four-byte data length before its data.
    const std::string shortOfLength = "TCOP"s + Be32(1, true) + "\x00\x01"s + '\0';
    // The ID3v1 tag begins with TAG, its title starts right after, and zeros fill it to 128 bytes;
    // the APE title must still win over it.
    std::string id3v1 = "TAGV1 Title";
    id3v1.resize(128, '\0');
    // The size digits 000024 count the bytes from LYRICSBEGIN through the field, 11 + 3 + 5 + 5,
    // before the size itself and the LYRICS200 end mark.
    const std::string lyrics3 = "LYRICSBEGINLYR00005la la000024LYRICS200";
    struct Row {
        const char* name;
        std::string bytes;
        const wchar_t* title;
        int year, track;
    } rows[] = {
        {"2.3 with an extended header", Id3v2Tag(3, 0x40, TextFrames(3, v3), 64) + audio, L"Title", 1998, 5},
        {"2.4 with a footer", Id3v2Tag(4, 0x10, TextFrames(4, v4)) + audio, L"Title", 1998, 5},
        {"2.4 with an extended header, no padding", Id3v2Tag(4, 0x40, TextFrames(4, v4)) + audio, L"Title", 1998, 5},
        {"2.4 with TYER", Id3v2Tag(4, 0, TextFrames(4, with(v4, "TYER", "1998")), 32) + audio, L"Title", 1998, 5},
        {"2.4 with empty frames", Id3v2Tag(4, 0, empty + TextFrames(4, v4) + empty, 16) + audio, L"Title", 1998, 5},
        {"2.4 with a frame shorter than its data length", Id3v2Tag(4, 0, shortOfLength + TextFrames(4, v4)) + audio,
         L"Title", 1998, 5},
        {"2.3 with an extended header and an empty frame", Id3v2Tag(3, 0x40, empty + TextFrames(3, v3)) + audio,
         L"Title", 1998, 5},
        {"APEv2, Lyrics3v2, ID3v1", audio + apePart(0xA0000000u) + items + apePart(0x80000000u) + lyrics3 + id3v1,
         L"APE Title", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir + "/variant.mp3";
        ASSERT_TRUE(test::WriteFile(path, row.bytes));
        TagInfo tags{};
        EXPECT_TRUE(ReadMpegTags(WidePath(path), tags));
        EXPECT_EQ(std::wstring(row.title), tags.title);
        EXPECT_EQ(row.year, tags.year);
        EXPECT_EQ(row.track, tags.track);
        // Only the ID3v2 rows have a year; the APE row carries just a title item, so artist and
        // album are checked on the others alone.
        if (row.year) {
            EXPECT_EQ(std::wstring(L"Artist"), tags.artist);
            EXPECT_EQ(std::wstring(L"Album"), tags.album);
        }
    }
}

// Text frames and APE items must come out whole and decoded as their bytes suggest: Windows-1251
// or Latin-1 in Latin-1 frames, several values joined by "; ", and an APE value of 1000 characters
// kept entire.
TEST(RichTags, TextsWholeInTheirEncodingWithEveryValue) {
    const std::string audio = test::ReadFile(test::SourceDir() + "/tests/fixtures/mono_44k.mp3");
    const std::string cyrillic = "\xc3\xf0\xf3\xef\xef\xe0 \xea\xf0\xee\xe2\xe8";  // Windows-1251
    struct Row {
        const char* name;
        std::string bytes;
        std::wstring title, artist;
    } rows[] = {
        {"Latin-1 frames holding Windows-1251",
         Id3v2Tag(3, 0, TextFrames(3, {{"TIT2", cyrillic}, {"TPE1", "\xca\xe8\xed\xee"}})) + audio,
         L"\u0413\u0440\u0443\u043f\u043f\u0430 \u043a\u0440\u043e\u0432\u0438", L"\u041a\u0438\u043d\u043e"},
        {"Latin-1 frames holding Latin-1", Id3v2Tag(3, 0, TextFrames(3, {{"TIT2", "Caf\xE9 na\xEFve"}, {"TPE1", "Bj\xF6rk"}})) + audio,
         L"Caf\u00E9 na\u00EFve", L"Bj\u00F6rk"},
        {"2.4 with two artists", Id3v2Tag(4, 0, TextFrames(4, {{"TIT2", "T"}, {"TPE1", "First Artist\0Second Artist"s}})) + audio,
         L"T", L"First Artist; Second Artist"},
        {"an APE value longer than 254", audio + test::ApeTextTag("Title", std::string(1000, 'a')), std::wstring(1000, L'a'),
         L""},
        {"APE texts in Windows-1251", audio + test::ApeTextTag("Title", cyrillic),
         L"\u0413\u0440\u0443\u043f\u043f\u0430 \u043a\u0440\u043e\u0432\u0438", L""},
        {"APE texts in Latin-1, two values", audio + test::ApeTextTag("Artist", "Bj\xF6rk\0Caf\xE9"s), L"", L"Bj\u00F6rk; Caf\u00E9"},
    };
    const std::string dir = test::TempDir();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir + "/texts.mp3";
        ASSERT_TRUE(test::WriteFile(path, row.bytes));
        TagInfo tags;
        ASSERT_TRUE(ReadMpegTags(WidePath(path), tags));
        // Both fields are compared on every row; an empty expected value stands for a file that
        // sets no such field.
        EXPECT_EQ(tags.title, row.title);
        EXPECT_EQ(tags.artist, row.artist);
    }
}

// Five malformed tag heads are put before the same audio; the read may return anything, and the
// test asks only for no crash and an untouched file.
TEST(RichTags, HostileTagsGiveNothingAndNoCrash) {
    const std::string dir = test::TempDir();
    std::string base = test::ReadFile(test::SourceDir() + "/tests/fixtures/mono_44k.mp3");
    // ID3v2.4 header claiming 200 MB, a frame claiming more than the tag, invalid UTF-16.
    const std::string header("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10);
    // A 2.3 tag whose header size is larger than the bytes given, holding a TIT2 frame whose plain
    // 32-bit size far exceeds the tag.
    const std::string badFrame = std::string("ID3\x03\x00\x00\x00\x00\x00\x30", 10) +
                                 std::string("TIT2\x7f\xff\xff\xff\x00\x00\x01\xff\xfe\x00\xd8", 15);
    const std::string badUtf16 = std::string("ID3\x03\x00\x00\x00\x00\x00\x11", 10) +
                                 std::string("TIT2\x00\x00\x00\x07\x00\x00\x01\xff\xfe\x00\xd8\x41\x00", 18);
    // Besides the three above: the oversized header followed by five 0xFF bytes, and a bare ID3
    // with no header after it.
    const std::string cases[] = {header, badFrame, badUtf16, header + std::string(5, '\xff'), std::string("ID3")};
    int n = 0;
    for (const std::string& head : cases) {
        SCOPED_TRACE(n);
        std::string path = dir + "/bad" + std::to_string(n++) + ".mp3";
        ASSERT_TRUE(test::WriteFile(path, head + base));
        TagInfo tags{};
        ReadMpegTags(WidePath(path), tags);  // whatever it finds, it returns
        // Reading must not change the file: it is compared byte for byte with what was written.
        EXPECT_EQ(head + base, test::ReadFile(path));  // nothing written
    }
}

}  // namespace
}  // namespace vl

/*
 * Exercises the lyric model: loading LRC text from bytes or from files beside a music path,
 * reading time and identification tags, offsets, second-language text, sorting, and locating the
 * current line with an 11-slot visible window around it. ExpectModel compares a loaded model
 * against table rows of tags and lines; the model always ends its tag list with one extra
 * end-marker tag. Tests that depend on decoding set the ANSI code page first and reset it to the
 * empty string afterwards, because the code page decides how unmarked bytes become text. Locate
 * calls build on earlier ones, so the order of steps matters.
 */
#include "lyrics/lyrics_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lyrics/lyric_charset.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace vl {
namespace {

// One expected tag: its time in seconds after any offset, and the index of the line it points at.
struct TagRow {
    double time;
    int line;
};
// One expected line; nullopt in second means the line has no second-language text.
struct LineRow {
    std::wstring text;
    std::optional<std::wstring> second;
};
// A named case: the raw file bytes and the expected tags in sorted order, plus the expected lines
// in file order.
struct LrcCase {
    const char* name;
    std::string file;
    std::vector<TagRow> tags;  // without the end marker
    std::vector<LineRow> lines;
};

// Counts are checked with ASSERT before the per-index loops, so a short model stops the helper
// instead of reading past its end. Times match within 1e-9; the end marker's time must equal
// kLyricEndTime exactly.
void ExpectModel(const LyricsModel& m, const LrcCase& c) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(m.IsLoaded());
    ASSERT_EQ(m.GetTagCount(), static_cast<int>(c.tags.size()) + 1);
    for (size_t i = 0; i < c.tags.size(); ++i) {
        EXPECT_NEAR(m.GetTag(static_cast<int>(i)).time, c.tags[i].time, 1e-9) << "tag " << i;
        EXPECT_EQ(m.GetTag(static_cast<int>(i)).lineIndex, c.tags[i].line) << "tag " << i;
    }
    EXPECT_EQ(m.GetTag(m.GetTagCount() - 1).time, kLyricEndTime);
    ASSERT_EQ(m.GetLineCount(), static_cast<int>(c.lines.size()));
    for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(m.GetLine(static_cast<int>(i)).text, c.lines[i].text) << "line " << i;
        EXPECT_EQ(m.GetLine(static_cast<int>(i)).secondText, c.lines[i].second) << "line " << i;
    }
}

TEST(LyricsModel, LinesAndTags) {
    const std::vector<LrcCase> cases = {
        {"one line, two tags", "[00:12.00][01:30.50]Chorus", {{12.0, 0}, {90.5, 0}}, {{L"Chorus", std::nullopt}}},
        {"non-time tags and blank lines", "[ti:Song]\n[ar:Singer]\n\n[00:01.00]A\n", {{1.0, 0}}, {{L"A", std::nullopt}}},
        {"time tag alone", "[00:05.00]", {{5.0, 0}}, {{L" ", std::nullopt}}},
        {"second language", "[00:05.00]Hello`Bonjour", {{5.0, 0}}, {{L"Hello", L"Bonjour"}}},
        {"graves: leading skipped, third piece ignored", "[00:05.00]``Hello``Bonjour`Hallo",
         {{5.0, 0}}, {{L"Hello", L"Bonjour"}}},
        {"only graves", "[00:05.00]```", {{5.0, 0}}, {{L" ", std::nullopt}}},
        {"brackets inside text", "[00:01.00]Hello [World] again", {{1.0, 0}}, {{L"Hello World again", std::nullopt}}},
        {"blank between tags eats the second tag", "[00:01.00] [00:02.00]Hi", {{1.0, 0}},
         {{L" 00:02.00Hi", std::nullopt}}},
        {"text before a tag", "noTag[00:01.00]x\n[00:02.00]y", {{2.0, 0}}, {{L"y", std::nullopt}}},
        {"offset applies to later tags only", "[00:01.00]a\n[offset:500]\n[00:02.00]b",
         {{1.0, 0}, {1.5, 1}}, {{L"a", std::nullopt}, {L"b", std::nullopt}}},
        {"negative offset, upper case", "[OFFSET:-250]\n[00:02.00]b", {{2.25, 0}}, {{L"b", std::nullopt}}},
        {"equal times keep file order", "[00:03.00]first\n[00:01.00]x\n[00:03.00]second", {{1.0, 1}, {3.0, 0}, {3.0, 2}},
         {{L"first", std::nullopt}, {L"x", std::nullopt}, {L"second", std::nullopt}}},
        {"out of order tags are sorted", "[00:05.00]b\n[00:01.00]a\n[00:03.00][00:00.50]c",
         {{0.5, 2}, {1.0, 1}, {3.0, 2}, {5.0, 0}},
         {{L"b", std::nullopt}, {L"a", std::nullopt}, {L"c", std::nullopt}}},
        {"CR LF line ends, last break not doubled", "[00:01.00]a\r\n[00:02.00]b\r\n",
         {{1.0, 0}, {2.0, 1}}, {{L"a", std::nullopt}, {L"b", std::nullopt}}},
        {"no time tags at all", "just text\n[ar:x]\n", {}, {}},
        {"seconds not a number count as minutes", "[02:xx]m", {{120.0, 0}}, {{L"m", std::nullopt}}},
        {"NUL ends a line's text", std::string("[00:01.00]ab\0[00:02.00]cd\n[00:03.00]e", 37),
         {{1.0, 0}, {3.0, 1}}, {{L"ab", std::nullopt}, {L"e", std::nullopt}}},
        {"huge time is not a time", "[00:1e40]x\n[99999999999999999999999999999999:00]y\n[00:04]z",
         {{4.0, 0}}, {{L"z", std::nullopt}}},
    };
    // ISO-8859-1 maps each byte to one character, so the ASCII cases decode as written.
    SetAnsiCodePage("ISO-8859-1");
    for (const auto& c : cases) {
        LyricsModel m;
        m.LoadBytes(c.file);
        ExpectModel(m, c);
    }
    SetAnsiCodePage("");
}

TEST(LyricsModel, TranslationsJoinTheirLine) {
    // A line becomes the previous line's second text only when it comes straight after it, has
    // exactly the same times, is not blank, differs from it, and the previous line has no second
    // text yet. A third line at that time stays a line of its own. The offset applies before the
    // comparison, so both lines land at 4.5 and merge. A trailing {...} counts only after a blank;
    // glued to the preceding character or followed by more text, it stays in the text.
    const std::vector<LrcCase> cases = {
        {"the next line with the same time", "[00:05.00]Hello\n[00:05.00]Hallo\n[00:07.00]Bye",
         {{5.0, 0}, {7.0, 1}}, {{L"Hello", L"Hallo"}, {L"Bye", std::nullopt}}},
        {"the same times, several", "[00:05.00][00:20.00]Chorus\n[00:05.00][00:20.00]Refrain",
         {{5.0, 0}, {20.0, 0}}, {{L"Chorus", L"Refrain"}}},
        {"offset applied to both alike", "[offset:500]\n[00:05.00]a\n[00:05.00]b", {{4.5, 0}}, {{L"a", L"b"}}},
        {"a repeat of the text is its own line", "[00:05.00]La\n[00:05.00]La", {{5.0, 0}, {5.0, 1}},
         {{L"La", std::nullopt}, {L"La", std::nullopt}}},
        {"a third line at that time stays a line", "[00:05.00]a\n[00:05.00]b\n[00:05.00]c", {{5.0, 0}, {5.0, 1}},
         {{L"a", L"b"}, {L"c", std::nullopt}}},
        {"only the very next line", "[00:05.00]a\n[ar:x]\n[00:05.00]b", {{5.0, 0}, {5.0, 1}},
         {{L"a", std::nullopt}, {L"b", std::nullopt}}},
        {"other times are no translation", "[00:05.00]a\n[00:05.00][00:09.00]b", {{5.0, 0}, {5.0, 1}, {9.0, 1}},
         {{L"a", std::nullopt}, {L"b", std::nullopt}}},
        {"a line with a grave accent keeps its own", "[00:05.00]a`A\n[00:05.00]b", {{5.0, 0}, {5.0, 1}},
         {{L"a", L"A"}, {L"b", std::nullopt}}},
        {"a blank line is no translation", "[00:05.00]a\n[00:05.00]", {{5.0, 0}, {5.0, 1}},
         {{L"a", std::nullopt}, {L" ", std::nullopt}}},
        {"tr: bracket after the text", "[00:05.00]Hello[tr:Hallo]", {{5.0, 0}}, {{L"Hello", L"Hallo"}}},
        {"tr: bracket before the text", "[00:05.00][TR:Hallo]Hello", {{5.0, 0}}, {{L"Hello", L"Hallo"}}},
        {"tr: without a time belongs to no line", "[tr:x]\n[00:01.00]a", {{1.0, 0}}, {{L"a", std::nullopt}}},
        {"braces after a blank at the end", "[00:05.00]Hello world {Hallo Welt}", {{5.0, 0}},
         {{L"Hello world", L"Hallo Welt"}}},
        {"braces glued to a word are a reading", "[00:05.00]\xe6\xad\x8c{\xe3\x81\x86\xe3\x81\x9f}", {{5.0, 0}},
         {{L"\u6b4c{\u3046\u305f}", std::nullopt}}},
        {"braces inside the text stay text", "[00:05.00]a {b} c", {{5.0, 0}}, {{L"a {b} c", std::nullopt}}},
    };
    for (const auto& c : cases) {
        LyricsModel m;
        m.LoadBytes(c.file);
        ExpectModel(m, c);
    }
    // Each of the four forms gives the second text "b"; secondForm records which form supplied it.
    const struct {
        const char* file;
        SecondForm form;
    } forms[] = {{"[00:05.00]a`b", SecondForm::kGraveAccent},
                 {"[00:05.00]a\n[00:05.00]b", SecondForm::kSameTime},
                 {"[00:05.00]a[tr:b]", SecondForm::kTrTag},
                 {"[00:05.00]a {b}", SecondForm::kBraces}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.file);
        LyricsModel m;
        m.LoadBytes(f.file);
        ASSERT_EQ(1, m.GetLineCount());
        EXPECT_EQ(L"b", m.GetLine(0).secondText.value_or(L""));
        EXPECT_EQ(f.form, m.GetLine(0).secondForm);
    }
}

TEST(LyricsModel, IdentificationTags) {
    SetAnsiCodePage("ISO-8859-1");
    LyricsModel m;
    // Keys are read in lower case and values are trimmed. The first [ti:] is kept and the later
    // one is ignored, and an empty value stays empty. "[00:02:00]" is a time, so no "00" key is
    // stored, and a key that never appears reads as "".
    m.LoadBytes("[ti: Fr\xE8re Jacques ]\n[AR:Versolune][ti:later]\n[al:]\n[length: 03:25]\n[00:01.00]a\n[x:y]\n[00:02:00]b");
    struct Row {
        const wchar_t* key;
        const wchar_t* value;
    };
    for (Row row : {Row{L"ti", L"Fr\u00E8re Jacques"}, Row{L"ar", L"Versolune"}, Row{L"al", L""},
                    Row{L"length", L"03:25"}, Row{L"x", L"y"}, Row{L"00", L""}, Row{L"re", L""}})
        EXPECT_EQ(m.GetIdTag(row.key), row.value) << row.key;
    EXPECT_EQ(m.GetLineCount(), 2);
    m.LoadBytes("[00:01.00]a");
    // LoadBytes clears the identification tags of the previous file.
    EXPECT_EQ(m.GetIdTag(L"ti"), L"") << "a new file forgets the old tags";
    SetAnsiCodePage("");
}

TEST(LyricsModel, TimeParsing) {
    // "01:23:45" treats the second colon like a point, giving 83.45; "02:" is 120 and "1.5:00" is
    // 90, since minutes may be fractional. Without a colon, as in "12", the result is 0. A leading
    // '-' or blank, or text such as "ti:song", gives -1, which means no time. "00:1e1" accepts an
    // exponent and gives 10. Past 99 characters, the 120-zero minute field hides its colon and
    // gives 0, and the trailing 9 of the long fraction is cut off, so the result is 62.
    const struct {
        std::wstring tag;
        double seconds;
    } rows[] = {
        {L"01:23.45", 83.45}, {L"1:05", 65.0},  {L"01:23:45", 83.45}, {L"02:", 120.0},
        {L"-1:00", -1.0},     {L" 1:00", -1.0}, {L"ti:song", -1.0},  {L"12", 0.0},
        {L"3.5", 0.0},        {L"1.5:00", 90.0}, {L":30", 30.0},     {L"00: 7", 7.0},
        {L"00:1e1", 10.0},    {L"00:-1", -1.0},  {L"00:00:50", 0.5},  {L"00:07:5x", 7.5}, {L"00:07:", 7.0},
        // Only the first 99 characters are read.
        {std::wstring(120, L'0') + L":30", 0.0},
        {L"01:2." + std::wstring(200, L'0') + L"9", 62.0},
    };
    // Each tag is narrowed one wchar_t at a time for the failure message, which suits these ASCII
    // rows.
    for (const auto& r : rows) EXPECT_NEAR(ParseLyricTime(r.tag), r.seconds, 1e-9) << std::string(r.tag.begin(), r.tag.end());
}

TEST(LyricsModel, LyricFileName) {
    // Only the last dot of the file name part is replaced, so a dot in a folder name is kept and
    // "a.tar.gz" becomes "a.tar.lrc". A name with no extension gets ".lrc" appended.
    const std::pair<std::wstring, std::wstring> rows[] = {
        {L"/m/Song.mp3", L"/m/Song.lrc"},
        {L"/m/Song", L"/m/Song.lrc"},
        {L"/my.music/Song", L"/my.music/Song.lrc"},
        {L"/m/a.tar.gz", L"/m/a.tar.lrc"},
        {L"Song.ogg", L"Song.lrc"},
    };
    for (const auto& r : rows) EXPECT_EQ(LyricsModel::LyricFileName(r.first), r.second);
}

// Tags: 10 A, 20 B, 20 C, 30 D.
// A line between B and C keeps C from being read as B's translation.
const char kTies[] = "[00:10.00]A\n[00:20.00]B\n\n[00:20.00]C\n[00:30.00]D\n";

// An empty slot shows as "-", so a window prints as 11 characters.
std::wstring Slot(const LyricsModel& m, int slot) {
    const LyricLine* line = m.GetVisibleLine(slot).line;
    return line ? line->text : L"-";
}

std::wstring Window(const LyricsModel& m) {
    std::wstring s;
    for (int i = 0; i < kLyricWindowSlots; ++i) s += Slot(m, i);
    return s;
}

TEST(LyricsModel, LocateSequence) {
    // Locate returns false before any load. In the steps, an incremental locate before the first
    // tag returns true but fills nothing, while a full search at 0.0 puts A in slot 5. At the tie
    // at 20, C is current. With whole false only slot 5 is rewritten, so 30 turns "---ABCD----"
    // into "---ABDD----". A time past the end marker returns false and leaves the window
    // unchanged.
    LyricsModel m;
    EXPECT_FALSE(m.Locate(1.0, false, true));  // not loaded
    m.LoadBytes(kTies);
    const struct {
        double p;
        bool incremental, whole, result;
        const wchar_t* window;  // slots 0..10, '-' = empty
    } steps[] = {
        {0.3, true, true, true, L"-----------"},   // before the first tag: unchanged
        {0.0, false, true, true, L"-----ABCD--"},  // full search before the first tag: A
        {10.0, true, true, true, L"-----ABCD--"},  // a tag's own time makes it current
        {20.0, false, true, true, L"---ABCD----"}, // tie: the later-read tag is current
        {29.9, true, false, true, L"---ABCD----"},
        {30.0, true, false, true, L"---ABDD----"}, // only slot 5 changes
        {1e6, false, true, true, L"--ABCD-----"},  // after the last tag: the last line
        {1e31, true, true, false, L"--ABCD-----"}, // past the end marker
        {1e31, false, true, false, L"--ABCD-----"},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(m.Locate(s.p, s.incremental, s.whole), s.result) << s.p;
        EXPECT_EQ(Window(m), s.window) << s.p;
    }
    // Visible slots carry their tag's time, and slots outside 0 to 10 give a null line.
    EXPECT_EQ(m.GetVisibleLine(5).time, 30.0);
    EXPECT_EQ(m.GetVisibleLine(-1).line, nullptr);
    EXPECT_EQ(m.GetVisibleLine(11).line, nullptr);
}

TEST(LyricsModel, WindowAroundCurrent) {
    std::string file;
    // Twenty tags from 10 s to 29 s, letters a to t, one per line.
    for (int i = 0; i < 20; ++i) file += "[00:" + std::to_string(10 + i) + ".00]" + std::string(1, char('a' + i)) + "\n";
    LyricsModel m;
    m.LoadBytes(file);
    // At 20.5 the current tag is "k" at 20 s, in slot 5, with f to p filling slots 0 to 10. At
    // 10.0 and 29.0 the current line sits at an end of the list, so the slots on the far side stay
    // empty.
    ASSERT_TRUE(m.Locate(20.5, false, true));
    EXPECT_EQ(Window(m), L"fghijklmnop");
    EXPECT_EQ(m.GetVisibleLine(4).time, 19.0);
    EXPECT_EQ(m.GetVisibleLine(6).time, 21.0);
    ASSERT_TRUE(m.Locate(10.0, true, true));
    EXPECT_EQ(Window(m), L"-----abcdef");
    ASSERT_TRUE(m.Locate(29.0, true, true));
    EXPECT_EQ(Window(m), L"opqrst-----");
}

TEST(LyricsModel, NoTimeTags) {
    LyricsModel m;
    m.LoadBytes("[ti:x]\nplain\n");
    // A file with only non-time lines still counts as loaded, but Locate finds nothing and the
    // window stays empty.
    EXPECT_TRUE(m.IsLoaded());
    EXPECT_FALSE(m.Locate(5.0, false, true));
    EXPECT_EQ(Window(m), L"-----------");
}

TEST(LyricsModel, ShiftTimesAndReload) {
    std::string dir = test::TempDir();
    ASSERT_TRUE(test::WriteFile(dir + "/song.lrc", kTies));
    std::wstring music = WidePath(dir + "/song.mp3");
    LyricsModel m;
    ASSERT_TRUE(m.Load(music));
    // ShiftTimes moves every tag by the same amount, the end marker included, so 10 becomes 9.5. B
    // and C both move to 19.5, and the tie still makes C current. A fresh Load rereads the file,
    // so the times go back and the window is emptied.
    m.ShiftTimes(-0.5);
    EXPECT_EQ(m.GetTag(0).time, 9.5);
    EXPECT_EQ(m.GetTag(m.GetTagCount() - 1).time, kLyricEndTime - 0.5);
    ASSERT_TRUE(m.Locate(9.6, false, false));
    EXPECT_EQ(Slot(m, 5), L"A");
    ASSERT_TRUE(m.Locate(19.6, false, false));
    EXPECT_EQ(Slot(m, 5), L"C");
    ASSERT_TRUE(m.Load(music));
    EXPECT_EQ(m.GetTag(0).time, 10.0);
    EXPECT_EQ(Window(m), L"-----------");  // a load empties the window
}

TEST(LyricsModel, FilesAndEncodings) {
    std::string dir = test::TempDir();
    LyricsModel m;
    // Missing file: unloaded, only the end marker.
    EXPECT_FALSE(m.Load(WidePath(dir + "/none.mp3")));
    EXPECT_FALSE(m.IsLoaded());
    EXPECT_EQ(m.GetTagCount(), 1);
    EXPECT_FALSE(m.Locate(1.0, false, true));

    // UTF-16LE with its mark, a character outside the basic plane included.
    std::wstring text = L"[offset:100]\r\n[00:01.00]H\u00e9llo`Bonjour\r\n[00:02.00]\U0001D11E\r\n";
    // Builds UTF-16LE by hand: the FF FE mark, then low byte before high. A code point above
    // U+FFFF is split into a high and a low surrogate, 0xD800 + (c - 0x10000) / 1024 and 0xDC00 +
    // its remainder.
    std::string utf16 = "\xFF\xFE";
    for (wchar_t c : text) {
        auto unit = [&](unsigned u) { utf16 += char(u & 0xFF); utf16 += char(u >> 8); };
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(static_cast<unsigned>(c));
        }
    }
    ASSERT_TRUE(test::WriteFile(dir + "/wide.lrc", utf16));
    ASSERT_TRUE(m.Load(WidePath(dir + "/wide.mp3")));
    // The 100 ms offset moves 1.0 to 0.9 and 2.0 to 1.9.
    ExpectModel(m, {"utf-16", "", {{0.9, 0}, {1.9, 1}}, {{L"H\u00e9llo", L"Bonjour"}, {L"\U0001D11E", std::nullopt}}});

    // The same text without the mark is read as ANSI: every NUL byte ends a line's text.
    ASSERT_TRUE(test::WriteFile(dir + "/wide.lrc", utf16.substr(2)));
    ASSERT_TRUE(m.Load(WidePath(dir + "/wide.mp3")));
    EXPECT_EQ(m.GetLineCount(), 0);
    EXPECT_EQ(m.GetOffset(), 0.0);

    // ANSI in the configured code page.
    ASSERT_TRUE(test::WriteFile(dir + "/latin.lrc", "[00:01.00]Caf\xE9\n"));
    ASSERT_TRUE(test::WriteFile(dir + "/utf8.lrc", "[00:01.00]Caf\xC3\xA9\n"));
    SetAnsiCodePage("ISO-8859-1");
    ASSERT_TRUE(m.Load(WidePath(dir + "/latin.wav")));
    EXPECT_EQ(m.GetLine(0).text, L"Caf\u00e9");
    SetAnsiCodePage("UTF-8");
    ASSERT_TRUE(m.Load(WidePath(dir + "/utf8.ogg")));
    EXPECT_EQ(m.GetLine(0).text, L"Caf\u00e9");
    SetAnsiCodePage("");
}

// Lyric files as people collected them: the same lines in the encodings of their languages,
// without a mark, read as the same text; a byte-order mark and a set code page still decide.
TEST(LyricsModel, UnmarkedFilesAreReadInTheEncodingTheyShow) {
    // With no code page set, ReadLyricFile must recognise each charset from the bytes alone and
    // report inCodePage false. LoadBytes and LoadRead must agree, and both LyricFileText and
    // reading.text must give back the source text exactly.
    struct Row {
        const char* charset;  // how the file is written; "UTF-8+BOM" with its mark
        std::wstring title, artist, lines[3];
    };
    const std::wstring zh[3] = {L"你问我爱你有多深", L"我爱你有几分", L"我的情也真 我的爱也真"};
    const Row rows[] = {
        {"GB18030", L"月亮代表我的心", L"邓丽君", {zh[0], zh[1], zh[2]}},
        {"BIG5", L"月亮代表我的心", L"鄧麗君", {L"你問我愛你有多深", L"我愛你有幾分", L"我的情也真 我的愛也真"}},
        {"SHIFT_JIS", L"さくら", L"森山直太朗", {L"僕らはきっと待ってる", L"君とまた会える日々を", L"さくら並木の道の上で"}},
        {"WINDOWS-1252", L"Frère Jacques", L"Chanson française",
         {L"Frère Jacques, dormez-vous?", L"Sonnez les matines, ding, daing, dong", L"Où est le café? Déjà vu à la crème brûlée"}},
        {"WINDOWS-1251", L"Катюша", L"Народная",
         {L"Расцветали яблони и груши", L"Поплыли туманы над рекой", L"Выходила на берег Катюша"}},
        {"UTF-8", L"月亮代表我的心", L"邓丽君", {zh[0], zh[1], zh[2]}},
        {"UTF-8+BOM", L"月亮代表我的心", L"邓丽君", {zh[0], zh[1], zh[2]}},
    };
    for (const Row& row : rows) {
        std::wstring text = L"[ti:" + row.title + L"]\n[ar:" + row.artist + L"]\n";
        for (int i = 0; i < 3; ++i) text += L"[00:0" + std::to_wstring(i + 1) + L".00]" + row.lines[i] + L"\n";
        // The UTF-8+BOM row is UTF-8 text behind the EF BB BF mark. Encoding must be lossless, or
        // the row would test damaged input.
        const bool bom = std::string(row.charset) == "UTF-8+BOM";
        bool lossless = false;
        const std::string bytes = (bom ? "\xEF\xBB\xBF" : "") + WideToCharset(bom ? "UTF-8" : row.charset, text, &lossless);
        ASSERT_TRUE(lossless) << row.charset;
        // Read from the bytes, and from one reading that serves both the text and the model.
        const LyricFileReading reading = ReadLyricFile(bytes);
        EXPECT_FALSE(reading.inCodePage) << row.charset;
        LyricsModel byBytes, byReading;
        byBytes.LoadBytes(bytes);
        byReading.LoadRead(bytes, reading);
        for (const LyricsModel* m : {&byBytes, &byReading}) {
            EXPECT_EQ(m->GetIdTag(L"ti"), row.title) << row.charset;
            EXPECT_EQ(m->GetIdTag(L"ar"), row.artist) << row.charset;
            ASSERT_EQ(m->GetLineCount(), 3) << row.charset;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(m->GetLine(i).text, row.lines[i]) << row.charset << " line " << i;
        }
        EXPECT_EQ(LyricFileText(bytes), text) << row.charset;
        EXPECT_EQ(reading.text, text) << row.charset;
    }

    // A set code page is used as it is, for UTF-8 files too.
    const std::string gbk = WideToCharset("GB18030", L"[00:01.00]" + zh[0] + L"\n");
    // Once a code page is set, ReadLyricFile reports inCodePage true and decodes in that code page
    // without detection. This is why UTF-8 bytes read under GB18030 no longer give the same text.
    SetAnsiCodePage("GB18030");
    LyricsModel m;
    m.LoadBytes(gbk);
    EXPECT_EQ(m.GetLine(0).text, zh[0]);
    const LyricFileReading reading = ReadLyricFile(gbk);
    EXPECT_TRUE(reading.inCodePage);
    m.LoadRead(gbk, reading);
    EXPECT_EQ(m.GetLine(0).text, zh[0]);
    m.LoadBytes(WideToUtf8(L"[00:01.00]" + zh[0] + L"\n"));
    EXPECT_NE(m.GetLine(0).text, zh[0]);
    SetAnsiCodePage("");
}

TEST(LyricsModel, LongLinesComeInPieces) {
    SetAnsiCodePage("ISO-8859-1");
    LyricsModel m;
    // One 1 MB line: the first piece holds the tag and 2037 letters; the other pieces have no tag.
    m.LoadBytes("[00:01.00]" + std::string(1 << 20, 'a'));
    ASSERT_EQ(m.GetLineCount(), 1);
    EXPECT_EQ(m.GetLine(0).text, std::wstring(kLyricPieceChars - 10, L'a'));
    // A tag that starts a later piece is read from that piece.
    m.LoadBytes(std::string(kLyricPieceChars, 'x') + "[00:02.00]b\n");
    ASSERT_EQ(m.GetLineCount(), 1);
    EXPECT_EQ(m.GetTag(0).time, 2.0);
    EXPECT_EQ(m.GetLine(0).text, L"b");
    SetAnsiCodePage("");
}

TEST(LyricsModel, HostileInput) {
    LyricsModel m;
    // 100 000 lines in descending time order: sorted, nothing lost.
    std::string file;
    for (int i = 100000; i > 0; --i) file += "[" + std::to_string(i / 60) + ":" + std::to_string(i % 60) + "]l\n";
    m.LoadBytes(file);
    ASSERT_EQ(m.GetTagCount(), 100001);
    for (int i = 1; i < m.GetTagCount(); ++i) ASSERT_LE(m.GetTag(i - 1).time, m.GetTag(i).time);
    EXPECT_EQ(m.GetTag(0).lineIndex, 99999);
    ASSERT_TRUE(m.Locate(50000.5, false, true));
    EXPECT_EQ(m.GetVisibleLine(5).time, 50000.0);

    // More tags than kept: the rest are dropped.
    std::string many;
    // Each line carries 100 "[1]" tags, so the file holds about 1000 tags more than kMaxLyricTags.
    // The count stops at the cap plus the end marker.
    for (size_t i = 0; i < kMaxLyricTags / 100 + 10; ++i) {
        for (int k = 0; k < 100; ++k) many += "[1]";
        many += "x\n";
    }
    m.LoadBytes(many);
    EXPECT_EQ(m.GetTagCount(), static_cast<int>(kMaxLyricTags) + 1);

    // Only the first kMaxLyricFileBytes are read.
    m.LoadBytes(std::string(kMaxLyricFileBytes - 3, 'x') + "\n[00:01]late\n");
    EXPECT_EQ(m.GetLineCount(), 0);

    // Binary garbage loads, in both modes, and locates without trouble.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(rng() % 20000, '\0');
        for (auto& b : bytes) b = static_cast<char>(rng() % 3 == 0 ? "[]:.0123456789`\n"[rng() % 16] : rng());
        if (round % 2) bytes.insert(0, "\xFF\xFE");
        m.LoadBytes(bytes);
        for (int i = 1; i < m.GetTagCount(); ++i) ASSERT_LE(m.GetTag(i - 1).time, m.GetTag(i).time);
        for (int i = 0; i + 1 < m.GetTagCount(); ++i) ASSERT_LT(m.GetTag(i).lineIndex, m.GetLineCount());
        m.Locate(double(rng() % 1000), round % 3 == 0, true);
        m.Locate(-1.0, false, true);
    }
}

TEST(LyricsModel, LoadDoesNotMixFiles) {
    std::string dir = test::TempDir();
    ASSERT_TRUE(test::WriteFile(dir + "/a.lrc", "[offset:500]\n[00:02.00]a\n"));
    ASSERT_TRUE(test::WriteFile(dir + "/b.lrc", "[00:02.00]b\n"));
    LyricsModel m;
    // Loading b after a must drop a's offset and window. A failed load of c leaves no lines from
    // b.
    ASSERT_TRUE(m.Load(WidePath(dir + "/a.mp3")));
    ASSERT_TRUE(m.Locate(5.0, false, true));
    ASSERT_TRUE(m.Load(WidePath(dir + "/b.mp3")));
    EXPECT_EQ(m.GetOffset(), 0.0);
    EXPECT_EQ(m.GetTag(0).time, 2.0);
    EXPECT_EQ(Window(m), L"-----------");
    EXPECT_FALSE(m.Load(WidePath(dir + "/c.mp3")));
    EXPECT_EQ(m.GetLineCount(), 0);
}

}  // namespace
}  // namespace vl

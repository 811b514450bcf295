/*
 * Checks ComposeDesktopLyrics, which takes a DesktopLyricsSource (model, title, artist, track end,
 * two-line flag, optional readings) and a play position, and returns the text shown, the text
 * below it and how far its fill has got. A table of models and positions drives the main test,
 * comparing every output field. Two further tests cover readings under lines that have no second
 * text, and a track end of zero.
 */
#include "lyrics/desktop_lyrics_text.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

TEST(DesktopLyricsText, TextAndFillOverMoments) {
    LyricsModel plain;
    // Tags at 2, 6 and 8 s. The first line has a second text after the backtick, and [ti:Song] is
    // an id tag, not a line.
    plain.LoadBytes("[ti:Song]\n[00:02.00]first line`erste Zeile\n[00:06.00]second line\n[00:08.00]last\n");
    LyricsModel words;  // "ab cd": a from 1.0 s, cd from 2.0 s, next line at 4.0 s
    words.LoadBytes("[00:01.00]<00:01.00>ab <00:02.00>cd\n[00:04.00]next\n");
    LyricsModel unsynced;
    unsynced.LoadUnsynced(L"no times here\nat all");

    const struct {
        const char* what;
        const LyricsModel* model;
        double p;
        bool twoLines;
        const wchar_t* text;
        const wchar_t* below;
        bool isLyric, byCharacters;
        double sung;
        bool filling;
    } rows[] = {
        {"before the first line: it waits, unlit", &plain, 1.0, true, L"first line", L"erste Zeile", true, false, 0, false},
        {"a word line waits too", &words, 0.5, true, L"ab cd", L"next", true, true, 0, false},
        {"on the first tag: nothing sung yet", &plain, 2.0, true, L"first line", L"erste Zeile", true, false, 0.0, true},
        {"mid-line: its share of the time", &plain, 3.0, true, L"first line", L"erste Zeile", true, false, 0.25, true},
        {"no second text: the next line below", &plain, 7.0, true, L"second line", L"last", true, false, 0.5, true},
        {"one line: nothing below", &plain, 7.0, false, L"second line", L"", true, false, 0.5, true},
        {"last line runs to the end of the track", &plain, 9.0, true, L"last", L"", true, false, 0.5, true},
        {"past the end: all sung, nothing moves", &plain, 11.0, true, L"last", L"", true, false, 1.0, false},
        {"word line before its first word ends", &words, 1.5, true, L"ab cd", L"next", true, true, 1.5, true},
        {"mid-word: started words plus a share", &words, 3.0, true, L"ab cd", L"next", true, true, 4.0, true},
        {"no lyrics: title and artist", nullptr, 3.0, true, L"Title", L"Artist", false, false, 0, false},
        {"lyrics without times: title and artist", &unsynced, 3.0, true, L"Title", L"Artist", false, false, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // 10.0 acts as the end of the track. The last line, from 8 s, is half sung at 9 s, since
        // (9 - 8) / (10 - 8) = 0.5. The first line at 3 s gives (3 - 2) / (6 - 2) = 0.25.
        DesktopLyricsSource source{r.model, L"Title", L"Artist", 10.0, r.twoLines};
        const DesktopLyricsText t = ComposeDesktopLyrics(source, r.p);
        EXPECT_EQ(r.text, t.text);
        EXPECT_EQ(r.below, t.below);
        EXPECT_EQ(r.isLyric, t.isLyric);
        EXPECT_EQ(r.byCharacters, t.byCharacters);
        // On word lines sung counts characters. At 3.0 s the three characters of "ab " are sung
        // and cd is halfway from 2 to 4 s, so 3 + 0.5 × 2 = 4.0. At 1.5 s it is half of the three
        // in "ab ", giving 1.5.
        EXPECT_NEAR(r.sung, t.sung, 1e-9);
        EXPECT_EQ(r.filling, t.filling);
    }
}

TEST(DesktopLyricsText, AReadingInLatinLettersComesUnderALineWithoutASecondText) {
    LyricsModel m;
    m.LoadBytes("[00:01.00]one`eins\n[00:02.00]two\n[00:03.00]three\n");
    const std::vector<std::wstring> readings = {L"ONE", L"TWO", L""};
    DesktopLyricsSource source{&m, L"", L"", 10.0, true, &readings};
    EXPECT_EQ(L"eins", ComposeDesktopLyrics(source, 1.5).below) << "the second text first";
    EXPECT_EQ(L"TWO", ComposeDesktopLyrics(source, 2.5).below);
    EXPECT_TRUE(ComposeDesktopLyrics(source, 2.5).belowIsSecond);
    EXPECT_EQ(L"", ComposeDesktopLyrics(source, 3.5).below) << "no reading, no next line";
    EXPECT_EQ(L"eins", ComposeDesktopLyrics(source, 0.5).below) << "the first line, waiting";
}

TEST(DesktopLyricsText, LastLineOfAStreamIsWholeAtOnce) {
    LyricsModel m;
    m.LoadBytes("[00:01.00]only\n");
    // A track end of 0.0 gives the last line no span to fill over, so it is expected fully sung
    // and not moving.
    const DesktopLyricsText t = ComposeDesktopLyrics(DesktopLyricsSource{&m, L"", L"", 0.0, true}, 5.0);
    EXPECT_EQ(L"only", t.text);
    EXPECT_DOUBLE_EQ(1.0, t.sung);
    EXPECT_FALSE(t.filling);
}

}  // namespace
}  // namespace vl

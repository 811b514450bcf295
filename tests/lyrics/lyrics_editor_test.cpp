/*
 * Tests LyricsEditor, which holds lyric lines with times, second texts and word times. It stamps
 * the highlighted line or word at a given play position and writes everything back as LRC through
 * ToLrc. Each test loads text or a LyricsModel, edits with Stamp, Undo, nudges or ReplaceText, and
 * compares the LRC text. Several tests reload that text into a model or a second editor to check
 * that times, id tags and translation forms survive the round trip.
 */
#include "lyrics/lyrics_editor.h"

#include <gtest/gtest.h>

#include "lyrics/lyrics_model.h"
#include "platform/text.h"

namespace vl {
namespace {

// Id tags, a second text after a backtick, a blank line, spaces around a line and a CRLF end. The
// expectations show three lines: blank lines dropped, leading spaces kept and trailing ones cut.
const wchar_t kPlain[] = L"[ar:Singer]\n[ti:Song]\nFirst line`Première ligne\n\n  Second line  \r\nThird\n";

// The model's reading of the editor's LRC text.
void Reload(const LyricsEditor& editor, LyricsModel& model) { model.LoadText(editor.ToLrc()); }

TEST(LyricsEditor, TapToSyncUndoAndRoundTrip) {
    LyricsEditor editor;
    editor.LoadText(kPlain);
    ASSERT_EQ(editor.LineCount(), 3);
    EXPECT_EQ(editor.Line(0).text, L"First line");
    EXPECT_EQ(editor.Line(0).secondText, std::wstring(L"Première ligne"));
    EXPECT_EQ(editor.Line(1).text, L"  Second line");
    EXPECT_FALSE(editor.AnyStamped());

    // A fake clock: the position at each press.
    EXPECT_TRUE(editor.Stamp(1.234));
    EXPECT_TRUE(editor.Stamp(3.5));
    EXPECT_EQ(editor.Highlight(), 2);
    EXPECT_TRUE(editor.Undo());  // the second line is highlighted again and has no time
    EXPECT_EQ(editor.Highlight(), 1);
    EXPECT_FALSE(editor.Line(1).Stamped());
    EXPECT_TRUE(editor.Stamp(3.75));
    EXPECT_TRUE(editor.Stamp(61.0));
    EXPECT_FALSE(editor.Stamp(70.0)) << "nothing left to stamp";
    EXPECT_DOUBLE_EQ(editor.Line(0).time, 1.234);
    EXPECT_DOUBLE_EQ(editor.Line(1).time, 3.75);
    EXPECT_DOUBLE_EQ(editor.Line(2).time, 61.0);

    editor.SetIdTag(L"by", L"Me");
    // 1.234 s is written to hundredths as 00:01.23 and 61 s as 01:01.00. The new by tag comes
    // after the existing ones.
    EXPECT_EQ(editor.ToLrc(), L"[ar:Singer]\n[ti:Song]\n[by:Me]\n[00:01.23]First line`Première ligne\n"
                              L"[00:03.75]  Second line\n[01:01.00]Third\n");
    LyricsModel model;
    Reload(editor, model);
    // Three timed lines plus the model's end mark.
    ASSERT_EQ(model.GetTagCount(), 4);
    EXPECT_NEAR(model.GetTag(0).time, 1.23, 1e-9);
    EXPECT_NEAR(model.GetTag(2).time, 61.0, 1e-9);
    EXPECT_EQ(model.GetLine(0).secondText, std::wstring(L"Première ligne"));
    EXPECT_EQ(model.GetIdTag(L"ar"), L"Singer");
    EXPECT_EQ(model.GetIdTag(L"by"), L"Me");

    // And back into an editor: the same lines and times.
    LyricsEditor again;
    again.LoadModel(model);
    EXPECT_EQ(again.ToLrc(), editor.ToLrc());
}

TEST(LyricsEditor, LinesInTimeOrderUntimedLinesKeepTheirPlace) {
    LyricsEditor editor;
    editor.LoadText(L"a\nb\nc\nd\n");
    editor.Stamp(5.0);     // a
    editor.SetHighlight(2);
    editor.Stamp(2.0);     // c (b stays untimed after a)
    // Lines are written in time order, and each untimed line stays behind the line it followed: d
    // after c at 2 s, b after a at 5 s.
    EXPECT_EQ(editor.ToLrc(), L"[00:02.00]c\nd\n[00:05.00]a\nb\n");
    LyricsModel shown;
    editor.ShowIn(shown);
    // Two timed lines and the end mark; untimed lines get no tag.
    ASSERT_EQ(shown.GetTagCount(), 3);
    EXPECT_EQ(shown.GetLine(shown.GetTag(0).lineIndex).text, L"c");
}

TEST(LyricsEditor, Nudges) {
    struct Case {
        const char* name;
        double delta;
        bool all;
        double first, second;
    };
    // NudgeLine moves only the highlighted line and stops at zero, so 1.0 - 5.0 gives 0.0.
    // ShiftAll moves every line.
    const Case cases[] = {
        {"line later by 100 ms", 0.1, false, 1.1, 2.0},
        {"line earlier by 10 ms", -0.01, false, 0.99, 2.0},
        {"never below zero", -5.0, false, 0.0, 2.0},
        {"all earlier by 100 ms", -0.1, true, 0.9, 1.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LyricsEditor editor;
        editor.LoadText(L"[00:01.00]one\n[00:02.00]two\n");
        editor.SetHighlight(0);
        if (c.all) editor.ShiftAll(c.delta);
        else EXPECT_TRUE(editor.NudgeLine(c.delta));
        EXPECT_NEAR(editor.Line(0).time, c.first, 1e-9);
        EXPECT_NEAR(editor.Line(1).time, c.second, 1e-9);
    }
    LyricsEditor unstamped;
    unstamped.LoadText(L"x\n");
    EXPECT_FALSE(unstamped.NudgeLine(0.1)) << "a line without a time has nothing to move";
}

TEST(LyricsEditor, WordModeWritesWordTimesTheModelReadsBack) {
    LyricsEditor editor;
    editor.LoadText(L"Frère Jacques, dormez-vous\n星の歌\n");
    // In word mode each Stamp times the next word. Per the expected LRC, words split at spaces and
    // keep punctuation such as the comma in "Jacques,". A line without spaces splits per
    // character.
    editor.SetWordMode(true);
    for (double t : {10.0, 10.5, 11.25}) EXPECT_TRUE(editor.Stamp(t));
    EXPECT_EQ(editor.Highlight(), 1) << "the last word moves on to the next line";
    EXPECT_TRUE(editor.Stamp(20.0));
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(editor.WordCursor(), 0);
    for (double t : {20.1, 20.4, 20.7}) EXPECT_TRUE(editor.Stamp(t));

    // The first word's time is also the line's time.
    EXPECT_EQ(editor.ToLrc(), L"[00:10.00]<00:10.00>Frère <00:10.50>Jacques, <00:11.25>dormez-vous\n"
                              L"[00:20.10]<00:20.10>星<00:20.40>の<00:20.70>歌\n");
    LyricsModel model;
    Reload(editor, model);
    ASSERT_EQ(model.GetLineCount(), 2);
    const LyricLine& line = model.GetLine(0);
    EXPECT_EQ(line.text, L"Frère Jacques, dormez-vous");
    ASSERT_EQ(line.words.size(), 3u);
    EXPECT_NEAR(line.words[1].time, 10.5, 1e-9);
    EXPECT_EQ(WordText(line.text, line.words[1]), L"Jacques,");
    ASSERT_EQ(model.GetLine(1).words.size(), 3u);
    EXPECT_NEAR(model.GetLine(1).words[2].time, 20.7, 1e-9);

    // Loaded again, a nudge moves the words with their line.
    LyricsEditor again;
    again.LoadModel(model);
    again.SetHighlight(0);
    again.NudgeLine(0.1);
    // 11.25 + 0.1 = 11.35, since the nudge moves each word by the line's delta.
    EXPECT_NEAR(again.Line(0).words[2].time, 11.35, 1e-9);
    EXPECT_EQ(again.ToLrc().substr(0, 22), L"[00:10.10]<00:10.10>Fr");
}

TEST(LyricsEditor, LoadsTheModelWithOffsetAndRepeatedLines) {
    LyricsModel model;
    SetAnsiCodePage("UTF-8");
    model.LoadBytes("[al:Album]\n[length:03:10]\n[offset:500]\n[00:12.00][01:30.50]Chorus`Refrain\n");
    LyricsEditor editor;
    editor.LoadModel(model);
    // The 500 ms offset is folded into the times and its tag dropped: 12.00 becomes 11.50 and
    // 1:30.50 becomes 1:30.00. The line with two times becomes two lines, and the other id tags
    // stay.
    EXPECT_EQ(editor.ToLrc(), L"[al:Album]\n[length:03:10]\n[00:11.50]Chorus`Refrain\n[01:30.00]Chorus`Refrain\n");
    // Loading by itself does not count as a change.
    EXPECT_FALSE(editor.Modified());
}

TEST(LyricsEditor, KeepsEveryLineOfAFileInItsOrder) {
    LyricsEditor editor;
    editor.LoadText(L"[ar:Singer]\n[re:Tool]\n[offset:500]\nIntro words\n[00:01.50]One`Eins\nTwo`Zwei\n\n"
                    L"[00:12.00][01:30.50]Chorus\nAfter chorus\n");
    // Six lines: Intro words, One, Two, a Chorus for each of its two times, and After chorus. The
    // blank line is dropped.
    ASSERT_EQ(editor.LineCount(), 6);
    EXPECT_EQ(editor.Line(2).text, L"Two");
    EXPECT_EQ(editor.Line(2).secondText, std::wstring(L"Zwei"));
    EXPECT_FALSE(editor.Line(2).Stamped());
    EXPECT_EQ(editor.Highlight(), 0) << "stamping goes on at the first line without a time";
    EXPECT_FALSE(editor.Modified());
    // The offset is folded in (1.50 becomes 1.00, 12.00 becomes 11.50). The Chorus at 1:30 goes
    // last in time order, after the untimed After chorus.
    EXPECT_EQ(editor.ToLrc(), L"[ar:Singer]\n[re:Tool]\nIntro words\n[00:01.00]One`Eins\nTwo`Zwei\n[00:11.50]Chorus\n"
                              L"After chorus\n[01:30.00]Chorus\n");

    // Three of six lines stamped and saved, then opened again: all six, and the next save
    // writes all six.
    LyricsEditor first;
    first.LoadText(L"a\nb`B\nc\nd\ne\nf`F\n");
    for (double t : {1.0, 2.0, 3.0}) first.Stamp(t);
    const std::wstring saved = first.ToLrc();
    LyricsEditor again;
    again.LoadText(saved);
    ASSERT_EQ(again.LineCount(), 6);
    // Stamping resumes at d, the first line without a time.
    EXPECT_EQ(again.Highlight(), 3);
    EXPECT_EQ(again.ToLrc(), saved);
    EXPECT_EQ(saved, L"[00:01.00]a\n[00:02.00]b`B\n[00:03.00]c\nd\ne\nf`F\n");
}

// Text typed over the lines keeps the times of the lines it did not change; one Undo takes
// the whole replacement back.
TEST(LyricsEditor, NewTextKeepsTheTimesOfUnchangedLines) {
    const wchar_t kOld[] = L"[ti:Song]\n[00:01.00]a`A\n[00:02.00]<00:02.00>b <00:02.50>c\n[00:03.00]a\n[00:04.00]d\n";
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring lrc;  // afterwards
    };
    const Case cases[] = {
        {"the same text", L"a`A\nb c\na\nd\n", kOld},
        {"a line added, one changed, a translation changed",
         L"a`Alpha\nb c\nnew\na\nD\n", L"[ti:Song]\n[00:01.00]a`Alpha\n[00:02.00]<00:02.00>b <00:02.50>c\nnew\n[00:03.00]a\nD\n"},
        {"a repeated line keeps its place", L"a\nx\na\nd\n", L"[ti:Song]\n[00:01.00]a\nx\n[00:03.00]a\n[00:04.00]d\n"},
        {"a line removed", L"a`A\na\nd\n", L"[ti:Song]\n[00:01.00]a`A\n[00:03.00]a\n[00:04.00]d\n"},
        {"timed text is taken as it is", L"[00:05.00]z\n", L"[ti:Song]\n[00:05.00]z\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LyricsEditor editor;
        editor.LoadText(kOld);
        // ReplaceText matches new lines to old ones by text, so matched lines keep their times and
        // word times. In the repeated case both a lines keep 1 s and 3 s, and the unmatched b c
        // line is gone.
        editor.ReplaceText(c.text);
        EXPECT_EQ(editor.ToLrc(), c.lrc);
        // Modified is set only when the LRC changed, so retyping the same text leaves it clear.
        EXPECT_EQ(editor.Modified(), c.lrc != kOld);
        if (c.lrc == kOld) continue;
        EXPECT_TRUE(editor.Undo());
        EXPECT_EQ(editor.ToLrc(), kOld);
    }
}

// A line stamped anew takes its word times along.
TEST(LyricsEditor, RestampMovesTheWordTimesWithTheLine) {
    struct Case {
        const char* name;
        const wchar_t* line;
        double stamp;
        const wchar_t* lrc;
    };
    // Word times move by the line's change: +2 s takes 10.60 to 12.60, and -0.5 s takes 10.20 to
    // 9.70. Words timed before their line are dropped, leaving plain "The morning" under the new
    // time.
    const Case cases[] = {
        {"later", L"[00:10.00]<00:10.00>The <00:10.60>morning\n", 12.0, L"[00:12.00]<00:12.00>The <00:12.60>morning\n"},
        {"earlier", L"[00:10.00]<00:10.20>The <00:10.60>morning\n", 9.5, L"[00:09.50]<00:09.70>The <00:10.10>morning\n"},
        {"words before the line are dropped", L"[00:10.46]<00:02.00>The <00:02.60>morning\n", 12.0,
         L"[00:12.00]The morning\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LyricsEditor editor;
        editor.LoadText(c.line);
        ASSERT_TRUE(editor.Stamp(c.stamp));
        EXPECT_EQ(editor.ToLrc(), c.lrc);
        EXPECT_TRUE(editor.Undo());
        // Undo restores the old line time and word times exactly.
        EXPECT_EQ(editor.ToLrc(), c.line);
    }
}

}  // namespace
}  // namespace vl

namespace vl {
namespace {

TEST(LyricsEditor, TranslationsAreWrittenInTheFormTheyWereRead) {
    // Five ways of writing a translation: a backtick, a following line with the same time, a [tr:]
    // tag, braces, and a same-time line after a word-timed line. Each is expected back in its own
    // form.
    const wchar_t* files[] = {
        L"[00:05.00]Hello`Hallo\n[00:07.00]Bye\n",
        L"[00:05.00]Hello\n[00:05.00]Hallo\n[00:07.00]Bye\n",
        L"[00:05.00]Hello[tr:Hallo]\n[00:07.00]Bye\n",
        L"[00:05.00]Hello {Hallo}\n[00:07.00]Bye\n",
        L"[00:05.00]<00:05.00>Hel<00:05.50>lo\n[00:05.00]Hallo\n[00:07.00]Bye\n",
    };
    for (const wchar_t* file : files) {
        // Copies each wide unit into a char for the trace; the rows are ASCII.
        SCOPED_TRACE(testing::Message() << std::string(file, file + std::wcslen(file)).c_str());
        LyricsEditor fromText;
        fromText.LoadText(file);
        EXPECT_EQ(file, fromText.ToLrc());
        LyricsModel model;
        model.LoadText(file);
        LyricsEditor fromModel;
        fromModel.LoadModel(model);
        EXPECT_EQ(file, fromModel.ToLrc());
        // Typed-in text that leaves the line as it was keeps the form too.
        fromText.ReplaceText(L"Hello`Hallo\nBye\n");
        EXPECT_EQ(file, fromText.ToLrc());
    }
}

}  // namespace
}  // namespace vl

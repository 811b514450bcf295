// The lyric panes in time: where each sentence mode puts the current line, the comparison
// pane, the no-lyrics texts, the position check and the A-B range.
#include <QPainter>
#include <QScreen>
#include <QTextOption>

#include <chrono>
#include <cstdio>
#include <string>

#include "lyrics/lyrics_commands.h"
#include "lyrics/lyrics_providers.h"
#include "lyrics/qt/lyrics_search_dialog.h"
#include "lyrics_fixture.h"
#include "support/lyrics_script_server.h"
#include "ui/commands.h"
#include "ui/string_table.h"
#include "ui/qt/skin_info.h"

namespace vl::test {
namespace {

// Every line starts with "L", so the top of its glyphs lies equally far below its y.
const char kLyrics[] =
    "[ti:Test]\n"
    "[00:01.00]Line one\n"
    "\n"  // keeps "Line two" a line of its own, not the translation of "Line one"
    "[00:01.00]Line two\n"
    "[00:03.00]Line three`Drei\n"
    "[00:06.00]Line four\n"
    "[00:09.00]Line five\n";

enum class Ink { Highlight, Text };

// The first row that holds a pixel mostly of that ink (text is anti-aliased) below `from`.
int InkTop(const QImage& image, Ink ink, int from = 0) {
    for (int y = from; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool highlight = c.blue() > c.green() + 50 && c.blue() > c.red() + 50;
            const bool text = c.red() + c.green() + c.blue() < 150;
            if ((ink == Ink::Highlight && highlight) || (ink == Ink::Text && text)) return y;
        }
    }
    return -1;
}

class PaneDrawing : public LyricsWindowTest {
protected:
    void SetUp() override {
        LyricsWindowTest::SetUp();
        window->lyrics.LoadBytes(kLyrics);
        ASSERT_TRUE(window->lyrics.IsLoaded());
    }
    // The pane as drawn at position p (seconds) after a full search there, or with the
    // window left where an earlier search put it (relocate false).
    QImage At(LyricsPane* pane, double p, bool relocate = true) {
        if (relocate) window->lyrics.Locate(p, false, settings->sentenceMode != 0);
        window->follower.checkedPosition = p;
        return pane->Render();
    }
    void Modes(int show, int sentence) {
        Command(kShowModeCommands[show]);
        Command(kSentenceModeCommands[sentence]);
    }
};

TEST_F(PaneDrawing, EachSentenceModePutsTheCurrentLineWhereItBelongs) {
    Modes(2, 2);  // Multi-Sentence: the current line at the top, the next one below it
    const QImage multi = At(window->lyricsPane, 3.0);
    const int glyphTop = InkTop(multi, Ink::Highlight);
    ASSERT_GE(glyphTop, 0);
    ASSERT_LT(glyphTop, 6);
    const int lineHeight = InkTop(multi, Ink::Text) - glyphTop;
    ASSERT_GT(lineHeight, 8);
    const int scrollBase = window->panes.scrollBase;
    EXPECT_EQ(171 / 2, scrollBase);

    Modes(2, 1);  // Scroll Sentence
    EXPECT_EQ(glyphTop + scrollBase, InkTop(At(window->lyricsPane, 3.0), Ink::Highlight)) << "on the tag";
    EXPECT_EQ(glyphTop + scrollBase - lineHeight, InkTop(At(window->lyricsPane, 6.0, false), Ink::Highlight))
        << "at the next tag";
    EXPECT_EQ(glyphTop + static_cast<int>(scrollBase - lineHeight * 0.5), InkTop(At(window->lyricsPane, 4.5, false), Ink::Highlight))
        << "half way";
    // The two lines before it sit above it.
    EXPECT_EQ(glyphTop + scrollBase - 2 * lineHeight, InkTop(At(window->lyricsPane, 3.0), Ink::Text));
    // Equal tags: the current line stays at the middle.
    EXPECT_EQ(glyphTop + scrollBase, InkTop(At(window->lyricsPane, 0.5), Ink::Highlight)) << "equal tags";

    Modes(2, 0);  // One Sentence: the current line only, in the text colour
    const QImage one = At(window->lyricsPane, 3.0);
    EXPECT_EQ(-1, InkTop(one, Ink::Highlight));
    EXPECT_EQ(glyphTop, InkTop(one, Ink::Text));
    EXPECT_EQ(-1, InkTop(one, Ink::Text, glyphTop + lineHeight)) << "one line only";
}

TEST_F(PaneDrawing, BeforeTheFirstLineADesktopStartShowsItUnlit) {
    // kLyrics' first line is at 1 s. The device lights it at once after a full search and
    // shows nothing after an advance; a desktop start shows it unlit until its time.
    ScreenProfile desktop;
    desktop.followsWindow = true;
    const struct {
        const char* what;
        bool desktopStart;
        double p;
        bool fullSearch;
        bool text, highlight;
    } rows[] = {
        {"device, searched", false, 0.5, true, true, true},
        {"device, advanced", false, 0.5, false, false, false},
        {"desktop, searched", true, 0.5, true, true, false},
        {"desktop, advanced", true, 0.5, false, true, false},
        {"desktop, on its time", true, 1.0, true, true, true},
    };
    for (int sentence : {1, 2}) {
        for (const auto& r : rows) {
            SCOPED_TRACE(testing::Message() << r.what << ", sentence mode " << sentence);
            Modes(2, sentence);
            window->lyrics.LoadBytes(kLyrics);
            SetScreenProfile(r.desktopStart ? desktop : ScreenProfile{});
            if (!r.fullSearch) window->lyrics.Locate(r.p, true, true);
            const QImage image = At(window->lyricsPane, r.p, r.fullSearch);
            EXPECT_EQ(r.highlight, InkTop(image, Ink::Highlight) >= 0);
            EXPECT_EQ(r.text, InkTop(image, Ink::Text) >= 0);
        }
    }
    SetScreenProfile(ScreenProfile{});
}

TEST_F(PaneDrawing, AGlideMovesThePixelsAndShowsWhatAWholeDrawingWould) {
    Modes(3, 1);  // both panes, Scroll Sentence
    window->show();
    // Enough lines below the current one that the strips a glide brings in hold text.
    std::string lines;
    for (int i = 0; i < 30; ++i) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "[%02d:%02d.00]", (3 + 3 * i) / 60, (3 + 3 * i) % 60);
        lines += tag + std::string("Line ") + std::to_string(i) + "`Zeile\n";
    }
    window->lyrics.LoadBytes(lines);
    window->lyrics.Locate(3.0, false, true);
    window->follower.checkedPosition = 3.0;
    window->panes.InvalidatePanes();
    QCoreApplication::processEvents();
    // What the window shows of a pane's inside (offscreen: its backing store).
    auto onScreen = [this](LyricsPane* pane) {
        const QPoint at = pane->mapTo(window.get(), QPoint(1, 1));
        return window->screen()->grabWindow(window->winId(), at.x(), at.y(), pane->width() - 2, pane->height() - 2).toImage();
    };
    // Up in steps of a pixel and a few through the line's glide, two glides before a paint;
    // only the strips are painted, the rest is the moved pixels. Lines at the left, then
    // centred (their strip lies in the middle of the pane).
    for (const Qt::Alignment align : {Qt::AlignLeft, Qt::AlignHCenter}) {
        SCOPED_TRACE(align == Qt::AlignLeft ? "left" : "centred");
        window->panes.lineAlignment = align;
        window->lyrics.Locate(3.0, false, true);
        window->follower.checkedPosition = 3.0;
        window->panes.InvalidatePanes();
        QCoreApplication::processEvents();
        for (double p : {3.1, 3.3, 3.6, 4.5, 5.2, 5.9}) {
            SCOPED_TRACE(p);
            window->follower.checkedPosition = p;
            window->panes.GlidePanes();
            if (p == 3.3 || p == 5.2) continue;
            QCoreApplication::processEvents();
            for (LyricsPane* pane : {window->lyricsPane, window->comparisonPane}) {
                // What the window shows, against a whole drawing at that top.
                const QImage shown = onScreen(pane).convertToFormat(QImage::Format_RGB32);
                QImage whole(shown.size(), QImage::Format_RGB32);
                QPainter dc(&whole);
                window->panes.DrawLyricsPane(pane->Index(), dc, whole.size());
                dc.end();
                EXPECT_TRUE(whole == shown) << "pane " << pane->Index();
            }
        }
    }
}

TEST_F(PaneDrawing, ComparisonPaneShowsOnlySecondTexts) {
    Modes(3, 0);
    EXPECT_GE(InkTop(At(window->comparisonPane, 3.0), Ink::Text), 0) << "Drei";
    EXPECT_GE(InkTop(At(window->lyricsPane, 6.0), Ink::Text), 0);
    EXPECT_EQ(-1, InkTop(At(window->comparisonPane, 6.0), Ink::Text)) << "a line without a second text";
}

// The leftmost and rightmost columns holding that ink in rows y0..y1; -1, -1 for none.
std::pair<int, int> InkColumns(const QImage& image, Ink ink, int y0, int y1) {
    std::pair<int, int> cols(-1, -1);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = std::max(0, y0); y <= y1 && y < image.height(); ++y) {
            if (InkTop(image.copy(x, y, 1, 1), ink) != 0) continue;
            if (cols.first < 0) cols.first = x;
            cols.second = x;
            break;
        }
    }
    return cols;
}

TEST_F(PaneDrawing, EnhancedLinesLightTheirWordsAsTheyAreSung) {
    window->lyrics.LoadBytes("[00:01.00]<00:01.00>Alpha <00:02.00>Beta <00:03.00>Gamma\n[00:05.00]Next\n[00:09.00]Last\n");
    const int band = QFontMetrics(window->textFont).height() / 2;
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "sentence mode " << mode);
        Modes(2, mode);
        int restLeft = -1;
        for (double p : {1.5, 2.5, 3.5}) {
            SCOPED_TRACE(testing::Message() << "at " << p);
            const QImage image = At(window->lyricsPane, p);
            const int top = InkTop(image, Ink::Highlight);
            ASSERT_GE(top, 0);
            const auto sung = InkColumns(image, Ink::Highlight, top, top + band);
            const auto rest = InkColumns(image, Ink::Text, top, top + band);
            if (p > 3.0) {
                EXPECT_EQ(-1, rest.first) << "every word sung";
                continue;
            }
            ASSERT_GE(rest.first, 0);
            EXPECT_LT(sung.second, rest.first) << "the sung words come first";
            EXPECT_GT(rest.first, restLeft) << "and grow word by word";
            restLeft = rest.first;
        }
    }
}

TEST_F(PaneDrawing, LyricsWithoutTimesShowFromTheTopUnlit) {
    window->lyrics.LoadUnsynced(L"Line one\nLine two\n");
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "sentence mode " << mode);
        Modes(2, mode);
        const QImage image = At(window->lyricsPane, 3.0);
        EXPECT_EQ(-1, InkTop(image, Ink::Highlight));
        const int top = InkTop(image, Ink::Text);
        ASSERT_GE(top, 0);
        EXPECT_LT(top, 6) << "the first line at the top";
        EXPECT_GT(InkTop(image, Ink::Text, top + QFontMetrics(window->textFont).height() / 2 + 3), top) << "and the second below";
    }
}

// The pane of a window without lyrics holds exactly this text.
QImage NoLyricsPane(LyricsWindow& w, const QSize& size, const QString& message) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(ColorFromRef(w.skin->GetColor(kDispColor)));
    QPainter dc(&image);
    dc.setFont(w.textFont);
    dc.setPen(ColorFromRef(w.skin->GetColor(kTitleColor)));
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    dc.drawText(QRectF(0, 0, size.width(), std::max(w.panes.paneHeight, size.height())), message, option);
    return image;
}
QImage NoLyricsPane(LyricsWindow& w, const QSize& size, int stringId) {
    return NoLyricsPane(w, size, QString::fromWCharArray(GetString(stringId)));
}

TEST_F(LyricsWindowTest, WithoutLyricsThePanesWelcomeOrAskForTheFile) {
    Command(IDM_SHOW_LYRICS_COMPARISON);
    const QImage welcome = window->lyricsPane->Render();
    EXPECT_EQ(NoLyricsPane(*window, welcome.size(), 40110), welcome);
    EXPECT_EQ(welcome, window->comparisonPane->Render()) << "both panes";

    SetAudioBackend("null");
    AddTones(1, 5.0);
    ASSERT_TRUE(window->Play(0));
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));
    const QImage missing = window->lyricsPane->Render();
    EXPECT_EQ(NoLyricsPane(*window, missing.size(), 40100), missing);
}

// A song without lyrics while a provider takes its time: the panes say the lyrics are being
// looked for, and once the provider has none, that there are none.
TEST_F(LyricsWindowTest, WhileTheProvidersAreAskedThePanesSaySo) {
    LyricsScriptServer server("", TempDir(), {"/api/search?stall=1.5", "/api/get?stall=1.5"}, "[]");
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(SaveLyricsProviders({{L"lrclib", server.WideUrl("")}}));
    Command(IDM_SHOW_LYRICS_COMPARISON);
    SetAudioBackend("null");
    AddTones(1, 8.0);
    ASSERT_TRUE(window->Play(0));
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));
    ASSERT_TRUE(window->IsSearchingLyrics());
    const QImage searching = window->lyricsPane->Render();
    EXPECT_EQ(NoLyricsPane(*window, searching.size(), QStringLiteral("Searching lyrics\u2026")), searching);
    EXPECT_EQ(searching, window->comparisonPane->Render()) << "both panes";

    ASSERT_TRUE(PumpUntil([&] { return !window->IsSearchingLyrics(); }));
    EXPECT_FALSE(window->lyrics.IsLoaded());
    EXPECT_EQ(server.Requests().size(), 1u);
    const QImage missing = window->lyricsPane->Render();
    EXPECT_EQ(NoLyricsPane(*window, missing.size(), 40100), missing);
}

}  // namespace
}  // namespace vl::test

namespace vl::test {
namespace {

class MarkTest : public LyricsWindowTest {
protected:
    void SetUp() override {
        LyricsWindowTest::SetUp();
        SetAudioBackend("null");
        AddTones(1, 20.0);
        ASSERT_TRUE(window->Play(0));
        ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));
    }
    // Seeks to ms and chooses "Mark" there. The seek is taken by the engine a little later, and
    // a seek back starts from a later position, so the wait is for the position near ms; and
    // for the run to play (a run still starting takes no mark).
    void MarkAt(int ms) {
        window->SeekTo(ms);
        ASSERT_TRUE(PumpUntil([&] {
            int position = engine->GetPosition();
            return position >= ms && position < ms + 1000 && engine->GetState() == kPlaying;
        }));
        Command(IDM_MARK);
    }
    int Seconds() { return engine->GetPosition() / 1000; }
    // The x of a mark at ms on the seek bar.
    int MarkX(int ms) { return 6 + static_cast<int>(int64_t(ms) * window->seekWidth / engine->GetDuration()) - 1; }
};

TEST_F(MarkTest, RangesAreOrderedAndLoop) {
    struct Case {
        int first, second;
        bool set;  // a range results
    } cases[] = {{2000, 4500, false}, {2000, 9000, true}, {9000, 2000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        window->Play(0);  // clears any range
        ASSERT_EQ(-1, window->markA);
        MarkAt(c.first);
        MarkAt(c.second);
        if (!c.set) {
            EXPECT_EQ(-1, window->markB) << "closer than 3 s";
            continue;
        }
        ASSERT_NE(-1, window->markB);
        EXPECT_EQ(2, window->markA / 1000);
        EXPECT_EQ(9, window->markB / 1000);
        // Playback goes back to the start (once the engine takes the seek), and each mark is
        // drawn at its own time.
        EXPECT_TRUE(PumpUntil([&] { return Seconds() < 5; }));
        EXPECT_EQ(MarkX(window->markA), window->markARect.x());
        EXPECT_EQ(MarkX(window->markB), window->markBRect.x());
        EXPECT_EQ(53, window->markARect.y());
        // Past the end (in whole seconds of the end mark) the check jumps back to the start.
        window->SeekTo(10500);
        // Waits on the engine alone: with the window's events running, its own timer would
        // make the jump back before the wait saw the position.
        ASSERT_TRUE(WaitUntil([&] { return engine->GetPosition() >= 10500; }));
        window->UpdateTime();
        EXPECT_TRUE(PumpUntil([&] { return Seconds() < 5; }));
    }
    Command(IDM_MARK);  // a third mark clears the range
    EXPECT_EQ(-1, window->markA);
    EXPECT_EQ(-1, window->markB);
}

TEST_F(MarkTest, IgnoredWhilePausedAndPlayClearsIt) {
    window->Pause();
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPaused; }));
    Command(IDM_MARK);
    EXPECT_EQ(-1, window->markA);
    window->Pause();
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));
    MarkAt(1000);
    EXPECT_NE(-1, window->markA);
    window->Play(0);
    EXPECT_EQ(-1, window->markA);
}

TEST_F(LyricsWindowTest, MarkWithoutALengthDoesNothing) {
    // Nothing open (as for a stream): no length, so no range.
    Command(IDM_MARK);
    EXPECT_EQ(-1, window->markA);
}

TEST_F(LyricsWindowTest, LinesBecomeCurrentOnTheirTags) {
    SetAudioBackend("null");
    const std::wstring tone = Tone("timed.wav", 2.6);
    ASSERT_TRUE(WriteFile(home + "/timed.lrc", "[00:00.45]One\n[00:00.95]Two\n[00:01.35]Three\n[00:01.80]Four\n[00:02.20]Five\n"));
    std::vector<int> late;
    window->follower.onLyricLine = [&](int ms, const VisibleLine& line) { late.push_back(ms - int(line.time * 1000 + 0.5)); };
    ASSERT_TRUE(window->AddEntry(tone));
    ASSERT_TRUE(window->Play(0));
    ASSERT_TRUE(PumpUntil([&] { return late.size() >= 5; }));
    std::sort(late.begin(), late.end());
    // The position check alone leaves a line up to a third of a second late; a loaded machine
    // may add some, so the bound is loose. (The search at the start may show the first line
    // early.)
    EXPECT_LT(late[late.size() / 2], 100);
}

TEST_F(LyricsWindowTest, ALineIsLitWhenItsSoundIsHeardThroughALateDevice) {
    // The device is heard 600 ms after it takes the sound; its position counts only what has
    // been heard, so no line may light before its sound comes out.
    constexpr int kLatencyMs = 600;
    SetAudioBackend("null@" + std::to_string(kLatencyMs));
    const std::wstring tone = Tone("late.wav", 2.0);
    ASSERT_TRUE(WriteFile(home + "/late.lrc", "[00:00.30]One\n[00:00.80]Two\n[00:01.30]Three\n"));
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<int, int>> lit;  // (ms since Play, the line's ms)
    Clock::time_point start;
    window->follower.onLyricLine = [&](int, const VisibleLine& line) {
        lit.emplace_back(int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()),
                         int(line.time * 1000 + 0.5));
    };
    ASSERT_TRUE(window->AddEntry(tone));
    start = Clock::now();
    ASSERT_TRUE(window->Play(0));
    ASSERT_TRUE(PumpUntil([&] { return lit.size() >= 3; }, 8000));
    for (const auto& [at, line] : lit) {
        SCOPED_TRACE(line);
        if (line == 300) continue;  // the search at the start shows the first line at once
        EXPECT_GE(at, line + kLatencyMs - 20) << "lit before its sound was heard";
    }
}

TEST_F(LyricsWindowTest, DownloadedLyricsShowAtOnceWhilePaused) {
    SetAudioBackend("null");
    AddTones(1, 20.0);
    ASSERT_TRUE(window->Play(0));
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));
    window->SeekTo(4000);
    ASSERT_TRUE(PumpUntil([&] { return engine->GetPosition() >= 4000; }));
    window->Pause();
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPaused; }));
    window->UpdateTime();
    ASSERT_FALSE(window->lyrics.IsLoaded());

    // The search dialog stored the current entry's file; closing it loads and places the lines.
    OpenLyricsSearch(*window, 0);
    auto* dialog = window->findChild<LyricsSearchDialog*>("lyricsSearch");
    ASSERT_TRUE(dialog);
    WriteFile(home + "/t0.lrc", kLyrics);
    dialog->downloaded = 1;
    dialog->CloseDialog();
    window->UpdateTime();
    const LyricLine* line = window->lyrics.GetVisibleLine(kLyricCurrentSlot).line;
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(L"Line three", line->text);
}

TEST_F(LyricsWindowTest, PositionCheckLocatesOnlyOutsideShowModeZero) {
    SetAudioBackend("null");
    AddTones(1, 20.0);
    window->lyrics.LoadBytes(kLyrics);
    ASSERT_TRUE(window->Play(0));
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));
    Command(IDM_SHOW_PLAYLIST);
    window->SeekTo(4000);
    ASSERT_TRUE(PumpUntil([&] { return engine->GetPosition() >= 4000; }));
    window->UpdateTime();
    EXPECT_EQ(nullptr, window->lyrics.GetVisibleLine(kLyricCurrentSlot).line) << "show mode 0 locates nothing";
    Command(IDM_SHOW_LYRICS);
    EXPECT_EQ(-1000.0, window->follower.checkedPosition);
    window->UpdateTime();
    const LyricLine* line = window->lyrics.GetVisibleLine(kLyricCurrentSlot).line;
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(L"Line three", line->text);
    // "Lyrics Forward 0.5s" moves every line half a second earlier, in memory only.
    const double before = window->lyrics.GetTag(0).time;
    Command(IDM_LYRICS_FORWARD);
    EXPECT_DOUBLE_EQ(before - 0.5, window->lyrics.GetTag(0).time);
    Command(IDM_LYRICS_BACKWARD);
    EXPECT_DOUBLE_EQ(before, window->lyrics.GetTag(0).time);
}

}  // namespace
}  // namespace vl::test

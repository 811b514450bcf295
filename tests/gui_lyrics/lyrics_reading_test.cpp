// Reading the lyrics in the panes: a click (or Enter) on a line plays from it, the wheel and a
// drag scroll freely and the panes glide back, the line under the pointer is marked, and
// lyrics without times go through the text as the song goes on.
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <string>

#include "lyrics_fixture.h"
#include "lyrics/qt/desktop_lyrics.h"
#include "lyrics/lyrics_commands.h"
#include "lyrics/qt/lyrics_pane.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

const char kSong[] = "[00:01.00]One\n[00:02.50]Two\n[00:04.00]Three\n[00:05.50]Four\n[00:07.00]Five\n";

class ReadingTest : public LyricsWindowTest {
protected:
    void SetUp() override {
        LyricsWindowTest::SetUp();
        SetAudioBackend("null");
    }
    // The song (an 8 s tone) with its lyrics beside it, playing.
    void PlaySong(const std::string& lrc = kSong) {
        const std::wstring tone = Tone("song.wav", 8.0);
        ASSERT_TRUE(WriteFile(home + "/song.lrc", lrc));
        ASSERT_TRUE(window->AddEntry(tone));
        ASSERT_TRUE(window->Play(0));
        ASSERT_TRUE(PumpUntil([this] { return engine->GetState() == kPlaying; }));
    }
    void Modes(int show, int sentence) {
        Command(kShowModeCommands[show]);
        Command(kSentenceModeCommands[sentence]);
    }
    // Where the lyrics pane drew a row (inside coordinates, its middle); -1 when it did not.
    int RowY(int row) {
        window->lyricsPane->Render();
        for (int y = 0; y < window->lyricsPane->height(); ++y) {
            if (window->panes.LyricsRowAt(0, y) != row) continue;
            int bottom = y;
            while (window->panes.LyricsRowAt(0, bottom + 1) == row) ++bottom;
            return (y + bottom) / 2;
        }
        return -1;
    }
    void ClickAt(int y) { QTest::mouseClick(window->lyricsPane, Qt::LeftButton, {}, QPoint(20, y + 1)); }
};

TEST_F(ReadingTest, AClickOnALinePlaysFromItWithinAFrame) {
    PlaySong();
    std::vector<std::pair<int, double>> lit;  // (engine ms, the line's time) as each line lights
    window->follower.onLyricLine = [&](int ms, const VisibleLine& line) { lit.emplace_back(ms, line.time); };
    const struct {
        const char* what;
        int sentence;
        int offsetMs;
        int row;
    } rows[] = {
        {"Multi-Sentence, a later line", 2, 0, 3},
        {"Scroll Sentence, an earlier line, lines shown 0.3 s early", 1, 300, 1},
        {"One Sentence: the line shown, from its start", 0, 0, -1},
    };
    settings->clickLineToPlay = 1;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Modes(2, r.sentence);
        settings->lyricsOffsetMs = r.offsetMs;
        window->SeekTo(4200);
        window->UpdateTime();
        const int row = r.row >= 0 ? r.row : window->panes.FollowedRow();
        const int y = RowY(row);
        ASSERT_GE(y, 0);
        lit.clear();
        ClickAt(y);
        const double lineMs = window->lyrics.GetTag(row).time * 1000.0;
        ASSERT_FALSE(lit.empty());
        EXPECT_EQ(window->lyrics.GetTag(row).time, lit.back().second) << "the clicked line is lit";
        // The position it lands on: at the line's time less the offset, within a frame of 60 Hz.
        EXPECT_GE(lit.back().first, lineMs - r.offsetMs);
        EXPECT_LT(lit.back().first, lineMs - r.offsetMs + 17);
        EXPECT_EQ(kPlaying, engine->GetState());
    }
    // Turned off (the handheld layout's way): a click leaves the song where it is.
    settings->clickLineToPlay = -1;
    settings->lyricsOffsetMs = 0;
    Modes(2, 2);
    window->SeekTo(4200);
    window->UpdateTime();
    lit.clear();
    ClickAt(RowY(4));
    EXPECT_TRUE(lit.empty());
    EXPECT_GT(engine->GetPosition(), 4100);
    EXPECT_LT(engine->GetPosition(), 6000);
}

TEST_F(ReadingTest, ADragScrollsFreelyAndThePanesGlideBack) {
    EXPECT_EQ(5000, window->panes.scrollQuietMs) << "the player's own wait";
    window->panes.scrollQuietMs = 1000;
    settings->clickLineToPlay = 1;
    Modes(2, 2);
    std::string lrc;
    for (int i = 0; i < 30; ++i) lrc += "[00:" + std::to_string(10 + i) + ".00]line " + std::to_string(i) + "\n";
    window->lyrics.LoadBytes(lrc);
    window->lyrics.Locate(25.5, false, true);  // "line 15" at the top
    window->follower.checkedPosition = 25.5;
    const QImage following = window->lyricsPane->Render();
    const int lineHeight = RowY(16) - RowY(15);
    ASSERT_GT(lineHeight, 4);
    const int currentY = RowY(15);

    QTest::mousePress(window->lyricsPane, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(window->lyricsPane, QPoint(20, 10 + lineHeight));
    QElapsedTimer sinceTheDrag;
    sinceTheDrag.start();
    QTest::mouseMove(window->lyricsPane, QPoint(20, 10 + 3 * lineHeight));
    QTest::mouseRelease(window->lyricsPane, Qt::LeftButton, {}, QPoint(20, 10 + 3 * lineHeight));
    window->lyricsPane->Render();
    EXPECT_EQ(12, window->panes.ScrolledLyricsLine()) << "three lines further back";
    EXPECT_EQ(currentY + 3 * lineHeight, RowY(15)) << "the current line moved down with the pointer";
    EXPECT_EQ(0, engine->GetPosition()) << "a drag is no click";
    EXPECT_NE(following, window->lyricsPane->Render());

    // Quiet for the wait: back to the song, gliding.
    EXPECT_TRUE(PumpUntil([this] { return window->panes.IsGlidingBack(); }, 3000));
    EXPECT_GE(sinceTheDrag.elapsed(), 950);  // a coarse timer may fire 5 % early
    EXPECT_TRUE(PumpUntil([this] { return !window->panes.IsGlidingBack() && window->panes.ScrolledLyricsLine() == -1; }, 3000));
    EXPECT_EQ(following, window->lyricsPane->Render());
}

TEST_F(ReadingTest, TheLineUnderThePointerIsMarkedWhereSeveralShow) {
    settings->clickLineToPlay = 1;
    window->lyrics.LoadBytes(kSong);
    window->follower.checkedPosition = 2.6;
    const struct {
        int sentence;
        bool marked;
    } rows[] = {{0, false}, {1, true}, {2, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.sentence);
        Modes(2, r.sentence);
        window->lyrics.Locate(2.6, false, r.sentence != 0);
        window->panes.HoverLyrics(0, -1);
        const QImage plain = window->lyricsPane->Render();
        const int row = window->panes.FollowedRow();
        QTest::mouseMove(window->lyricsPane, QPoint(20, RowY(row) + 1));
        EXPECT_EQ(row, window->panes.MarkedLyricsRow());
        EXPECT_EQ(r.marked, plain != window->lyricsPane->Render());
    }
    QTest::mouseMove(window->lyricsPane, QPoint(20, window->lyricsPane->height() - 2));
    EXPECT_EQ(-1, window->panes.MarkedLyricsRow()) << "below the lines";
}

TEST_F(ReadingTest, KeysMarkALineAndEnterPlaysIt) {
    settings->clickLineToPlay = 1;
    Modes(2, 1);
    PlaySong();
    window->SeekTo(1200);
    window->UpdateTime();
    ASSERT_EQ(0, window->panes.FollowedRow());
    QTest::keyClick(window->lyricsPane, Qt::Key_Down);
    QTest::keyClick(window->lyricsPane, Qt::Key_Down);
    EXPECT_EQ(2, window->panes.MarkedLyricsRow());
    QTest::keyClick(window->lyricsPane, Qt::Key_Return);
    EXPECT_EQ(2, window->panes.FollowedRow());
    EXPECT_GE(engine->GetPosition(), 4000);
    EXPECT_LT(engine->GetPosition(), 4500);
    EXPECT_EQ(-1, window->panes.MarkedLyricsRow());

    // Lyrics read again (another song, or this one anew): nothing stays marked or scrolled.
    QTest::keyClick(window->lyricsPane, Qt::Key_Down);
    window->panes.ScrollLyrics(1);
    ASSERT_NE(-1, window->panes.MarkedLyricsRow());
    ASSERT_NE(-1, window->panes.ScrolledLyricsLine());
    window->LoadLyricsOf(*window->GetEntry(0));
    EXPECT_EQ(-1, window->panes.MarkedLyricsRow());
    EXPECT_EQ(-1, window->panes.ScrolledLyricsLine());
    EXPECT_FALSE(window->panes.IsGlidingBack());
}

// A right click on either pane opens the panes' menu, and the item chosen there is carried out.
TEST_F(ReadingTest, ARightClickOnAPaneOpensItsMenuAndTheChoiceIsCarriedOut) {
    PlaySong();
    Modes(3, 1);  // both panes show
    for (LyricsPane* pane : {window->lyricsPane, window->comparisonPane}) {
        SCOPED_TRACE(pane->objectName().toStdString());
        ASSERT_TRUE(pane->isVisible());
        const std::string before = window->LyricsOffsetText().toStdString();
        QStringList items;
        QObject menuWatch;  // the menu's handler goes with this turn of the loop
        QTimer::singleShot(0, &menuWatch, [&items] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) {
                items << action->text();
                if (action->data().toInt() == IDM_LYRICS_FORWARD) menu->setActiveAction(action);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        const QPoint at(20, 10);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, pane->mapToGlobal(at));
        QApplication::sendEvent(pane, &click);
        EXPECT_TRUE(items.contains(QStringLiteral("Lyrics Mode"))) << items.join(QLatin1Char('|')).toStdString();
        EXPECT_NE(before, window->LyricsOffsetText().toStdString()) << "the lines moved half a second";
        EXPECT_EQ(nullptr, window->popupMenu);
    }
}

TEST_F(ReadingTest, LyricsWithoutTimesGoThroughTheTextAsTheSongGoesOn) {
    Modes(2, 2);
    PlaySong("");
    std::wstring text;
    for (int i = 0; i < 60; ++i) text += L"Line " + std::to_wstring(i) + L"\n";
    window->lyrics.LoadUnsynced(text);
    window->Pause();
    const int rows = 60;
    const struct {
        int ms;
        double share;
    } at[] = {{0, 0.0}, {4000, 0.5}, {7999, 1.0}};
    for (const auto& a : at) {
        SCOPED_TRACE(a.ms);
        window->SeekTo(a.ms);
        window->lyricsPane->Render();
        int first = -1, last = -1;
        for (int y = 0; y < window->lyricsPane->height() - 2; ++y) {
            const int row = window->panes.LyricsRowAt(0, y);
            if (row < 0) continue;
            if (first < 0) first = row;
            last = row;
        }
        ASSERT_GE(first, 0);
        const int shown = last - first + 1;
        EXPECT_NEAR(a.share * (rows - shown), first, 1.5);
    }
}

TEST_F(ReadingTest, LinesInKoreanChineseOrJapaneseAreReadInLatinLettersWhenAsked) {
    settings->showRomanization = 1;
    Modes(3, 2);  // the comparison pane under the lyrics
    PlaySong("[00:01.00]\xec\x82\xac\xeb\x9e\x91\xed\x95\xb4\xec\x9a\x94\n[00:02.00]Hello`Hallo\n[00:03.00]Plain\n");
    // Made on a worker, and shown when they come.
    ASSERT_TRUE(PumpUntil([this] { return !window->readings.Pending(); }));
    ASSERT_EQ(3u, window->readings.Lines().size());
    EXPECT_EQ(L"saranghaeyo", window->readings.Lines()[0]);
    EXPECT_EQ(L"", window->readings.Lines()[2]);
    // The comparison pane shows the reading where a line has no second text.
    window->SeekTo(1100);
    window->UpdateTime();
    window->comparisonPane->Render();
    EXPECT_EQ(0, window->panes.LyricsRowAt(1, 5)) << "the reading of the first line, at the top";
    // Turned off: no readings.
    settings->showRomanization = 0;
    window->FollowRomanizationSetting();
    EXPECT_TRUE(window->readings.Lines().empty());
    window->comparisonPane->Render();
    EXPECT_EQ(1, window->panes.LyricsRowAt(1, 5)) << "the second text now comes first";
}

TEST_F(ReadingTest, ReadingsOfLinesLeftBehindAreDropped) {
    settings->showRomanization = 1;
    window->lyrics.LoadBytes("[00:01.00]\xec\x82\xac\xeb\x9e\x91\xed\x95\xb4\xec\x9a\x94\n[00:02.00]Two\n[00:03.00]Three\n");
    window->RenewReadings();
    // Other lines before the first readings came: only theirs are taken.
    window->lyrics.LoadBytes("[00:01.00]\xe6\x9d\xb1\xe4\xba\xac\n");  // Han alone: read as Chinese
    window->RenewReadings();
    ASSERT_TRUE(PumpUntil([this] { return !window->readings.Pending(); }));
    Pump(50);
    ASSERT_EQ(1u, window->readings.Lines().size());
    EXPECT_EQ(L"d\x014dng j\x012bng", window->readings.Lines()[0]);
}

TEST_F(ReadingTest, TheDesktopsSinglePaneShowsEachReadingUnderItsLine) {
    settings->showRomanization = 1;
    ScreenProfile desktop;
    desktop.followsWindow = true;
    // The first line has a reading, the third none: the first is two lines high only where the
    // reading goes under it.
    const struct {
        const char* what;
        bool desktopStart;
        int showMode;
        bool under;
    } rows[] = {
        {"desktop, one pane", true, 2, true},
        {"desktop, the second pane shows it", true, 3, false},
        {"handheld", false, 2, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        SetScreenProfile(r.desktopStart ? desktop : ScreenProfile{});
        Open();
        Modes(r.showMode, 2);
        window->lyrics.LoadBytes("[00:01.00]\xec\x82\xac\xeb\x9e\x91\xed\x95\xb4\xec\x9a\x94\n[00:02.00]Two\n[00:03.00]Plain\n");
        window->lyrics.Locate(1.0, true, false);
        window->RenewReadings();
        ASSERT_TRUE(PumpUntil([this] { return !window->readings.Pending(); }));
        window->lyricsPane->Render();
        int high[3] = {0, 0, 0};
        for (int y = 0; y < window->lyricsPane->height(); ++y) {
            const int row = window->panes.LyricsRowAt(0, y);
            if (row >= 0 && row < 3) ++high[row];
        }
        ASSERT_GT(high[2], 0);
        EXPECT_EQ(r.under, high[0] > high[2] * 3 / 2) << high[0] << " against " << high[2];
    }
}

TEST_F(ReadingTest, OffsetsMoveEveryLineAndAreShown) {
    PlaySong();
    window->Pause();
    auto currentAt = [this](int ms) {
        window->SeekTo(ms);
        window->UpdateTime();
        return window->panes.FollowedRow();
    };
    EXPECT_EQ(0, currentAt(2300)) << "\"Two\" comes at 2.5 s";
    // All songs' lyrics 0.3 s early: the engine's 2.2 s shows "Two".
    settings->lyricsOffsetMs = 300;
    EXPECT_EQ(1, currentAt(2200));
    window->ShowDesktopLyrics(true);
    EXPECT_EQ(L"Two", window->GetDesktopLyrics()->Shown().text) << "the desktop lyrics run on the same position";
    window->ShowDesktopLyrics(false);
    EXPECT_EQ(0, currentAt(2100));
    // The song's own, in tenths by keys: two tenths later, then one earlier.
    const struct {
        Qt::Key key;
        const char* notice;
        int currentAt2300;
    } steps[] = {{Qt::Key_Right, "Lyrics -0.1 s, all songs +0.30 s", 1},
                 {Qt::Key_Right, "Lyrics -0.2 s, all songs +0.30 s", 0},
                 {Qt::Key_Left, "Lyrics -0.1 s, all songs +0.30 s", 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.notice);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), step.key, Qt::AltModifier);
        EXPECT_EQ(step.notice, window->Notice().toStdString());
        EXPECT_EQ(step.currentAt2300, currentAt(2300));
    }
    settings->lyricsOffsetMs = 0;
    window->OnCommand(IDM_LYRICS_EARLIER);
    EXPECT_EQ("Lyrics 0 s", window->Notice().toStdString()) << "the offset the file has";
}

}  // namespace
}  // namespace vl::test

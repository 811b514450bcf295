// The desktop layout as a user drives it: the transport bar, the list's keys, the lyrics' size,
// what it keeps between starts, and the layout choice.
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPaintEvent>
#include <QSlider>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <map>
#include <vector>

#include "desktop/qt/transport_bar.h"
#include "platform/qt/eliding_label.h"
#include "gui_desktop/desktop_fixture.h"
#include "lyrics/qt/lyrics_pane.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

// Remaining times start with U+2212, and 41999 ms reads 0:41, so milliseconds are cut off, not
// rounded. At an hour or more, 3723000 ms is 1 h 2 min 3 s, which reads "1:02:03".
TEST(ClockText, WritesTheTimesOfTheBar) {
    struct Row {
        int ms;
        bool remaining;
        const char* text;
    } rows[] = {{0, false, "0:00"}, {41999, true, "\u22120:41"}, {65000, false, "1:05"}, {3723000, false, "1:02:03"}};
    for (const Row& row : rows) EXPECT_EQ(QString::fromUtf8(row.text), ClockText(row.ms, row.remaining)) << row.ms;
}

TEST_F(DesktopWindowTest, TransportBarFollowsAndDrivesThePlayer) {
    SetAudioBackend("null");
    ASSERT_TRUE(window->AddEntry(Tone("long.wav", 30.0)));
    ASSERT_TRUE(window->Play(0));
    // The check waits until the engine is playing, so the length the bar shows is known.
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));
    // The bar is refreshed at once rather than waiting for its own update.
    window->RefreshTransport();
    TransportBar* bar = window->transport;
    // The slider's range is the length in milliseconds, so 30 s gives 30000.
    EXPECT_EQ(30000, bar->seekSlider()->maximum());
    EXPECT_TRUE(bar->seekSlider()->isEnabled());
    EXPECT_EQ(QStringLiteral("0:30"), bar->lengthLabel()->text());
    EXPECT_TRUE(bar->remainingLabel()->text().startsWith(QChar(0x2212)));
    EXPECT_EQ(QStringLiteral("long"), bar->titleLabel()->text());

    // The play button pauses; the slider seeks; the toggles change the settings.
    QTest::mouseClick(bar->playButton(), Qt::LeftButton);
    // While playing, the play button pauses.
    EXPECT_TRUE(PumpUntil([&] { return engine->GetState() == kPaused; }));
    // Setting the slider's value seeks the engine, and the elapsed label follows it to 0:2x.
    bar->seekSlider()->setValue(20000);
    EXPECT_NEAR(20000, engine->GetPosition(), 500);
    EXPECT_TRUE(bar->elapsedLabel()->text().startsWith(QStringLiteral("0:2")));
    QTest::mouseClick(bar->repeatButton(), Qt::LeftButton);
    // One click takes repeat from off to 1, and the button shows it as checked.
    EXPECT_EQ(1, settings->repeat);
    EXPECT_TRUE(bar->repeatButton()->isChecked());
    QTest::mouseClick(bar->shuffleButton(), Qt::LeftButton);
    EXPECT_NE(0, settings->shuffle);
    EXPECT_TRUE(bar->shuffleButton()->isChecked());
    EXPECT_TRUE(bar->shuffleButton()->toolTip().contains(QStringLiteral("on")));
    bar->volumeSlider()->setValue(40);
    // The low 16 bits are one channel's volume, from 0 to 65535. 40 % is about 26214, which
    // converts back to 40 within 1.
    EXPECT_NEAR(40.0, (GetWaveVolume() & 0xFFFF) * 100.0 / 65535.0, 1.0);
}

TEST(TransportToggles, KeepAMarkWithoutAnIconThemeAndFollowTheModeAndPalette) {
    test::EnsureApplication();
    const QString theme = QIcon::themeName();
    // A theme that does not exist makes the buttons use their own pictures. The name is restored
    // at the end.
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    TransportBar bar;
    // Rendering at 24×24 and a device ratio of 1 makes pictures from different states comparable
    // pixel for pixel.
    const auto picture = [](QToolButton* b) { return b->icon().pixmap(QSize(24, 24), 1.0).toImage(); };
    for (QToolButton* b : {bar.repeatButton(), bar.shuffleButton()}) {
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(Qt::ToolButtonIconOnly, b->toolButtonStyle());
    }
    // The starting picture also proves to be repeat 1's, because state 2 changes it and state 1
    // brings it back.
    const QImage repeatAll = picture(bar.repeatButton());
    EXPECT_NE(repeatAll, picture(bar.shuffleButton()));
    TransportState state;
    state.repeat = 2;
    bar.Show(state);
    EXPECT_NE(repeatAll, picture(bar.repeatButton()));
    state.repeat = 1;
    bar.Show(state);
    EXPECT_EQ(repeatAll, picture(bar.repeatButton()));

    // A light ButtonText is set, and the first fully opaque pixel of the icon must be exactly that
    // colour, so the icon is drawn in the palette's text colour.
    QPalette palette = bar.palette();
    palette.setColor(QPalette::ButtonText, QColor(250, 250, 250));
    bar.setPalette(palette);
    const QImage light = picture(bar.shuffleButton());
    QColor drawn;
    // Rows are scanned from the top. The inner break ends a row, and the outer condition stops the
    // scan once a pixel is found.
    for (int y = 0; y < light.height() && !drawn.isValid(); ++y)
        for (int x = 0; x < light.width(); ++x)
            if (light.pixelColor(x, y).alpha() == 255) {
                drawn = light.pixelColor(x, y);
                break;
            }
    ASSERT_TRUE(drawn.isValid());
    EXPECT_EQ(QColor(250, 250, 250), drawn);
    QIcon::setThemeName(theme);
}

TEST_F(DesktopWindowTest, ASongTooLongForTheBarIsCutAtItsEnd) {
    TransportState state;
    state.title = QStringLiteral("A title far too long for a narrow window");
    state.artist = QStringLiteral("Someone with a long name");
    window->transport->Show(state);
    // At 480 pixels wide, at least one of the two labels must be cut.
    window->resize(480, 400);
    QApplication::processEvents();
    // Each shows its whole text or its start and "…" within its width; something is cut.
    int cut = 0;
    for (ElidingLabel* label : {window->transport->titleLabel(), window->transport->detailLabel()}) {
        const QString shown = label->ShownText();
        if (shown != label->text()) {
            ++cut;
            // Squeezed to less than "…" it shows nothing rather than a clipped letter.
            if (shown.isEmpty()) continue;
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            // chopped(1) drops the "…", and what is left must be the start of the full text.
            EXPECT_TRUE(label->text().startsWith(shown.chopped(1))) << shown.toStdString();
        }
        // The shown text must fit the label whether it was cut or not.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width()) << shown.toStdString();
    }
    EXPECT_GT(cut, 0);
    // With room, the whole text.
    window->resize(1800, 600);
    QApplication::processEvents();
    EXPECT_EQ(state.title, window->transport->titleLabel()->ShownText());
}

TEST_F(DesktopWindowTest, ANarrowBarKeepsTheSeekSliderAndNothingOverlaps) {
    const QFont normal = QApplication::font();
    // A desktop's usual text and a large one (as a 192 dpi desktop with bigger letters).
    for (int points : {0, 14}) {
        // Size 0 keeps the normal font. Size 14 sets a larger application font and reopens the
        // window so that it is built with that font.
        if (points) {
            QFont large = normal;
            large.setPointSize(points);
            QApplication::setFont(large);
            Open();
        }
        TransportBar* bar = window->transport;
        TransportState state;
        state.state = 1;
        state.lengthMs = 3723000;  // an hour-long song: the widest times
        state.positionMs = 61000;
        state.title = QStringLiteral("A title long enough to be cut in a narrow window");
        state.artist = QStringLiteral("Someone");
        bar->Show(state);
        // The widths go from wide to narrow on the same window, so each layout change is made from
        // the one before.
        for (int width : {1920, 1280, 800, 640, 480}) {
            window->resize(width, 600);
            QApplication::processEvents();
            const std::string at = std::to_string(width) + " px, " + std::to_string(points) + " pt";
            EXPECT_LE(bar->width(), window->width()) << at;
            QSlider* seek = bar->seekSlider();
            // However narrow the bar, the seek slider keeps at least 100 pixels.
            EXPECT_GE(seek->minimumWidth(), 100) << at;
            EXPECT_GE(seek->width(), seek->minimumWidth()) << at;
            // Each time label is wide enough for its whole text, including the hour-long times.
            for (QLabel* time : {bar->elapsedLabel(), bar->remainingLabel(), bar->lengthLabel()})
                EXPECT_GE(time->width(), time->fontMetrics().horizontalAdvance(time->text())) << at;
            // Every control in the bar has its own place inside it.
            std::vector<QWidget*> shown;
            // Only direct, visible children are compared, so a hidden control's stale geometry
            // cannot count as an overlap.
            for (QWidget* child : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (child->isVisible()) shown.push_back(child);
            // Starting j at i + 1 checks each pair once.
            for (size_t i = 0; i < shown.size(); ++i) {
                EXPECT_TRUE(bar->rect().contains(shown[i]->geometry())) << at << ": " << shown[i]->objectName().toStdString();
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                        << at << ": " << shown[i]->objectName().toStdString() << " and " << shown[j]->objectName().toStdString();
            }
            // Wide, all of it in one row; at the narrowest the volume is shorter, the cover gone
            // and the slider in a row of its own under the buttons.
            const bool below = seek->geometry().top() > bar->playButton()->geometry().bottom();
            // At 1920 everything is in one row: the cover shows and the volume slider has its full
            // 110 pixels.
            if (width == 1920) {
                EXPECT_TRUE(bar->artLabel()->isVisible()) << at;
                EXPECT_EQ(110, bar->volumeSlider()->width()) << at;
                EXPECT_FALSE(below) << at;
            }
            if (width == 480) {
                EXPECT_FALSE(bar->artLabel()->isVisible()) << at;
                EXPECT_LT(bar->volumeSlider()->width(), 110) << at;
                EXPECT_TRUE(below) << at;
            }
        }
    }
    // The normal font is restored so that later tests do not start with the large one.
    QApplication::setFont(normal);
}

TEST_F(DesktopWindowTest, SelectAllAndDeleteByKeys) {
    AddTones(3);
    window->table->setFocus();
    QApplication::processEvents();
    Press(Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects all three rows, not just the current one.
    EXPECT_EQ(3, window->table->selectionModel()->selectedRows().size());
    Press(Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(0, window->GetEntryCount());
    // Both the list and the table's model must be empty after the delete.
    EXPECT_EQ(0, window->table->model()->rowCount());
}

TEST_F(DesktopWindowTest, ABiggerWindowShowsMoreNotBiggerLetters) {
    // Shows the lyrics so that their panes take part in the layout.
    window->OnCommand(IDM_SHOW_LYRICS);
    window->resize(640, 480);
    QApplication::processEvents();
    const QFont before = window->PanesFont();
    const int paneBefore = window->lyricsSide.panes.Pane(0)->height();
    window->resize(1600, 1000);
    QApplication::processEvents();
    // The font is kept, and the extra height goes to the pane: 520 more pixels of window give more
    // than 300 more of pane.
    EXPECT_EQ(before, window->PanesFont());
    EXPECT_GT(window->lyricsSide.panes.Pane(0)->height(), paneBefore + 300);
}

TEST_F(DesktopWindowTest, LyricsSizeSplitterAndPlaceAreKept) {
    const int normal = window->LyricsPointSize();
    // Ctrl+Shift+Plus and Ctrl+= each enlarge the text by one point, so two presses give +2.
    Press(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    Press(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(normal + 2, window->LyricsPointSize());
    EXPECT_EQ(normal + 2, window->PanesFont().pointSize());
    window->resize(900, 600);
    QApplication::processEvents();
    window->splitter->setSizes({200, 690});
    QApplication::processEvents();
    // The sizes are read back after layout, since the splitter may adjust the 200 and 690 it was
    // asked for.
    const QList<int> sizes = window->splitter->sizes();

    // Closing the window saves the size, the window and the splitter, and the new window reads
    // them back.
    Open();
    EXPECT_EQ(normal + 2, window->LyricsPointSize());
    EXPECT_EQ(normal + 2, window->PanesFont().pointSize());
    EXPECT_EQ(QSize(900, 600), window->size());
    EXPECT_EQ(sizes, window->splitter->sizes());
    // Ctrl+0 resets the lyrics to their normal size.
    Press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(normal, window->LyricsPointSize());
}

TEST_F(DesktopWindowTest, ANarrowFirstStartPutsTheLyricsUnderTheListAndTheChoiceIsKept) {
    // The first start here is narrower than the columns beside the lyrics need.
    QWidget* list = window->splitter->widget(0);
    QWidget* lyrics = window->splitter->widget(1);
    ASSERT_TRUE(window->LyricsBelow());
    EXPECT_EQ(window->splitter->width(), list->width()) << "the list has the whole width";
    EXPECT_EQ(0, lyrics->x());
    EXPECT_GE(lyrics->y(), list->height());

    // The command toggles the placement, and CommandState 0 means the menu item is unchecked.
    window->OnCommand(IDM_LYRICS_BELOW);
    QApplication::processEvents();
    EXPECT_FALSE(window->LyricsBelow());
    EXPECT_EQ(0, window->CommandState(IDM_LYRICS_BELOW));
    EXPECT_EQ(0, lyrics->y());
    EXPECT_GE(lyrics->x(), list->width()) << "the lyrics beside the list";
    EXPECT_GT(list->width(), 0);
    Open();
    EXPECT_FALSE(window->LyricsBelow()) << "the user's choice wins over the window's width";

    // Toggling back and reopening keeps the lyrics below, with the item reported as checked (1).
    window->OnCommand(IDM_LYRICS_BELOW);
    Open();
    EXPECT_TRUE(window->LyricsBelow());
    EXPECT_EQ(1, window->CommandState(IDM_LYRICS_BELOW));
}

TEST_F(DesktopWindowTest, LinesScrollAndAClickOnOnePlaysItUnlessTheUserChoseOtherwise) {
    EXPECT_EQ(1, settings->sentenceMode) << "the scrolling lines";
    EXPECT_TRUE(window->lyricsSide.panes.ClickLineToPlay());
    EXPECT_EQ(Qt::StrongFocus, window->lyricsSide.panes.Pane(0)->focusPolicy()) << "Enter on the pane plays a line";

    SetAudioBackend("null");
    const std::wstring tone = Tone("song.wav", 6.0);
    ASSERT_TRUE(WriteFile(home + "/song.lrc", "[00:01.00]One\n[00:03.00]Two\n[00:05.00]Three\n"));
    ASSERT_TRUE(window->AddEntry(tone));
    ASSERT_TRUE(window->Play(0));
    ASSERT_TRUE(PumpUntil([this] { return engine->GetState() == kPlaying; }));
    window->lyricsSide.panes.Pane(0)->Render();
    int y = 0;
    while (y < window->lyricsSide.panes.Pane(0)->height() && window->lyricsSide.panes.LyricsRowAt(0, y) != 2) ++y;
    ASSERT_LT(y, window->lyricsSide.panes.Pane(0)->height()) << "the last line shows";
    // A click just inside that row seeks to its time, 5.00 s, so the position is at least 5000 ms.
    QTest::mouseClick(window->lyricsSide.panes.Pane(0), Qt::LeftButton, {}, QPoint(10, y + 3));
    EXPECT_GE(engine->GetPosition(), 5000);

    // What the user chose stays.
    window->OnCommand(IDM_ONE_SENTENCE);
    // The setting is changed directly rather than by a command, and the close inside Open saves
    // it.
    settings->clickLineToPlay = 0;
    Open();
    EXPECT_EQ(0, settings->sentenceMode);
    EXPECT_FALSE(window->lyricsSide.panes.ClickLineToPlay());
    // Without click-to-play the pane takes no focus, so Enter has nothing to play.
    EXPECT_EQ(Qt::NoFocus, window->lyricsSide.panes.Pane(0)->focusPolicy());
}

// The area each widget under `roots` paints, counted while it lives.
class PaintedArea : public QObject {
public:
    // The filter is installed on the application so that it sees every widget's paint events. The
    // destructor removes it, so counting stops when the object goes out of scope.
    explicit PaintedArea(std::vector<QWidget*> roots) : roots_(std::move(roots)) { qApp->installEventFilter(this); }
    ~PaintedArea() override { qApp->removeEventFilter(this); }
    // Of one widget, and of all of them.
    long long Of(const QWidget* w) const { return area_.count(w) ? area_.at(w) : 0; }
    // Sums the areas counted for every widget that painted.
    long long Total() const {
        long long sum = 0;
        for (const auto& [w, a] : area_) sum += a;
        return sum;
    }

protected:
    // A paint is added once for each root that contains the widget, so overlapping roots would
    // count it twice. Returning false lets every paint go ahead.
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() != QEvent::Paint || !w) return false;
        for (QWidget* root : roots_)
            if (root == w || root->isAncestorOf(w)) {
                const QRect r = static_cast<QPaintEvent*>(e)->rect();
                // The rectangle's area is computed as a long long, so many large paints cannot
                // overflow when summed.
                area_[w] += static_cast<long long>(r.width()) * r.height();
            }
        return false;
    }

private:
    std::vector<QWidget*> roots_;
    std::map<const QWidget*, long long> area_;
};

TEST_F(DesktopWindowTest, PlayingRepaintsWhatMovesAndPausedNothing) {
    SetAudioBackend("null");
    ASSERT_TRUE(WriteFile(home + "/song.lrc", "[00:00.20]One\n[00:06.00]Two\n[00:08.00]Three\n"));
    ASSERT_TRUE(window->AddEntry(Tone("song.wav", 10.0)));
    ASSERT_TRUE(window->Play(0));
    // At 800 ms the first line, which starts at 0.20 s, is current, and the next one at 6.00 s is
    // still well ahead.
    ASSERT_TRUE(PumpUntil([&] { return engine->GetPosition() >= 800; }));
    QWidget* pane = window->lyricsSide.panes.Pane(0);
    const long long paneArea = static_cast<long long>(pane->width()) * pane->height();
    // Six rounds of UpdateTime and 100 ms of events cover about 0.6 s of playing.
    auto checks = [&] {
        for (int i = 0; i < 6; ++i) {
            window->UpdateTime();
            Pump(100);
        }
    };
    {
        // Within one line the scrolling lines glide: the pane paints only what comes in, and
        // nothing that did not change repaints.
        PaintedArea painted({window.get()});
        checks();
        ASSERT_LT(engine->GetPosition(), 6000) << "still the first line";
        // Less than one full pane area is painted over all six rounds, so the pane does not
        // repaint whole.
        EXPECT_LT(painted.Of(pane), paneArea);
        EXPECT_EQ(0, painted.Of(window->menuBar));
        EXPECT_EQ(0, painted.Of(window->transport->playButton()));
        EXPECT_GT(painted.Of(window->transport->seekSlider()), 0) << "the position moves";
        // The slider and the times paint their own background: neither the bar behind them
        // nor the window repaints for them.
        EXPECT_EQ(0, painted.Of(window->transport));
        EXPECT_EQ(0, painted.Of(window.get()));
    }
    window->OnCommand(IDM_PLAY_PAUSE);
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPaused; }));
    // The extra 200 ms lets repaints caused by the pause itself finish before counting starts.
    Pump(200);
    // These roots do not overlap, so Total counts each paint once.
    PaintedArea painted({window->menuBar, pane, window->transport});
    checks();
    EXPECT_EQ(0, painted.Total()) << "paused, nothing changes";
}

TEST_F(DesktopWindowTest, LayoutChoiceIsKeptForTheNextStart) {
    // The layout choice is saved as soon as the command runs, before any close.
    EXPECT_EQ(kDesktopLayout, SavedLayout());
    window->OnCommand(IDM_LAYOUT_HANDHELD);
    EXPECT_EQ(kHandheldLayout, SavedLayout());
    EXPECT_TRUE(window->statusLine->text().contains(QStringLiteral("handheld")));
    // A close keeps the choice as it saves the rest.
    Open();
    EXPECT_EQ(kHandheldLayout, settings->layout);
    // Switching back saves the desktop layout again, so later starts open with it.
    window->OnCommand(IDM_LAYOUT_DESKTOP);
    EXPECT_EQ(kDesktopLayout, SavedLayout());
}

}  // namespace
}  // namespace vl::test

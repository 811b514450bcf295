// The lyrics window on a desktop: its size picks the dpi, every resize lays it out again as a
// start at that size would, its size and place are kept between runs; and the desktop's habits
// (drops, the wheel on the sliders, the shared keys, keys shown in the menus).
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include <chrono>
#include <filesystem>
#include <functional>

#include "lyrics/lyrics_commands.h"
#include "lyrics/lyrics_layout.h"
#include "lyrics/qt/lyrics_search_dialog.h"
#include "lyrics_fixture.h"
#include "platform/wave_out.h"
#include "settings/player_settings.h"
#include "settings/qt/playlist_dialog.h"
#include "settings/qt/settings_dialogs_qt.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

// Only followsWindow is set and every other field keeps its default; the tests below then expect
// GetScreenProfile's dpi and height to change with the window's size.
ScreenProfile Desktop() {
    ScreenProfile p;
    p.followsWindow = true;
    return p;
}

// Each test gets its own temporary home through VERSOLUNE_HOME, so sizes and places saved by one
// test never reach the next; the environment, backend and profile are all set before Open so that
// the window opens with them.
class DesktopWindow : public LyricsWindowTest {
protected:
    void SetUp() override {
        EnsureApplication();
        home = TempDir();
        // The last argument 1 replaces any VERSOLUNE_HOME already set by the session or an earlier
        // test.
        setenv("VERSOLUNE_HOME", home.c_str(), 1);
        SetAudioBackend("");
        SetScreenProfile(Desktop());
        Open();
    }
    void ResizeTo(int width, int height) {
        window->resize(width, height);
        // Processing events lets the resize's layout run before a test reads geometry or grabs a
        // picture.
        QCoreApplication::processEvents();
    }
    // A fixed-screen start of that profile, as --screen gives it.
    QImage FixedStart(const std::string& screen) {
        // The old window goes first, so the fixed start opens as the only window; a string
        // ParseScreenProfile refuses is reported but the window still opens with whatever fixed
        // holds.
        window.reset();
        ScreenProfile fixed;
        EXPECT_TRUE(ParseScreenProfile(screen, fixed));
        SetScreenProfile(fixed);
        Open();
        QCoreApplication::processEvents();
        // The grab follows processEvents so that the first layout is in the picture.
        return window->grab().toImage();
    }
};

TEST_F(DesktopWindow, OpensAtThreeQuartersOfTheScreenHeightInTheDeviceShape) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Three quarters of the available height, with the full available width, gives the dpi;
    // DeviceWindowAt turns that dpi back into the size the window must open at.
    const int dpi = DpiForWindow(area.width(), area.height() * 3 / 4);
    const WindowSize want = DeviceWindowAt(dpi);
    EXPECT_EQ(QSize(want.width, want.height), window->size());
    EXPECT_GT(dpi, 96) << "a desktop screen is larger than the device";
    EXPECT_EQ(dpi, GetScreenProfile().dpiY);
    EXPECT_EQ(ScaleY(12), window->textFont.pixelSize());
}

// Every size in every one of the five show modes: the menu bar must take the whole width from just
// below the display panel to the window's bottom, e.g. a 640-high window with a clientHeight of
// 600 must put the bar at y 600 with height 40.
TEST_F(DesktopWindow, EverySizeIsLaidOutInsideItsOwnAreas) {
    struct Size {
        int width, height;
    } const sizes[] = {{240, 320}, {480, 640}, {600, 800}, {1200, 900}, {1920, 1080}};
    int lastFont = 0;
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        for (int mode = 0; mode < 5; ++mode) {
            // The mode is switched before the resize, so each mode is laid out fresh at that size
            // rather than carried over from the last.
            Command(kShowModeCommands[mode]);
            ResizeTo(size.width, size.height);
            ASSERT_EQ(QSize(size.width, size.height), window->size());
            const QRect client = window->rect();
            const QRect panel(0, 0, window->clientWidth, window->clientHeight);
            const QRect bar = window->menuBar->geometry();
            EXPECT_EQ(QRect(0, panel.bottom() + 1, client.width(), client.height() - panel.height()), bar);
            std::vector<QRect> panes;
            // Only visible panes count, since modes that hide a pane leave its old geometry
            // behind.
            for (QWidget* pane : {static_cast<QWidget*>(window->listView), static_cast<QWidget*>(window->lyricsPane),
                                  static_cast<QWidget*>(window->comparisonPane)})
                if (pane->isVisible()) panes.push_back(pane->geometry());
            ASSERT_FALSE(panes.empty());
            for (size_t i = 0; i < panes.size(); ++i) {
                EXPECT_TRUE(panel.contains(panes[i])) << "mode " << mode << " pane " << i;
                for (size_t j = i + 1; j < panes.size(); ++j) EXPECT_FALSE(panes[i].intersects(panes[j]));
            }
            // The toolbar's buttons and the menus lie inside the bar, side by side.
            std::vector<QRect> cells;
            // Only the bar's direct children are checked, so widgets nested inside a button are
            // not mistaken for cells.
            for (QWidget* child : window->menuBar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (child->isVisible()) cells.push_back(child->geometry());
            for (size_t i = 0; i < cells.size(); ++i) {
                EXPECT_TRUE(QRect(QPoint(0, 0), bar.size()).contains(cells[i])) << "bar cell " << i;
                for (size_t j = i + 1; j < cells.size(); ++j) EXPECT_FALSE(cells[i].intersects(cells[j]));
            }
            // The panel's parts: buttons and volume along the bottom, the title inside the
            // display panel above them.
            const int buttonsRight = ScaleX(5) + 7 * ScaleX(25);
            EXPECT_LE(buttonsRight, window->volumeLeft);
            EXPECT_LE(window->volumeLeft + window->volumeWidth, client.width());
            EXPECT_LT(window->titleTop + window->titleHeight, window->buttonTop);
            EXPECT_LE(ScaleX(24) + window->titleWidth, client.width());
        }
        // The sizes are listed in ascending order, so the font must grow strictly at each step; a
        // repeated or smaller size would fail here.
        EXPECT_GT(window->textFont.pixelSize(), lastFont) << "the lyrics' type grows with the window";
        lastFont = window->textFont.pixelSize();
    }
}

TEST_F(DesktopWindow, AResizedWindowLooksExactlyLikeAStartAtThatScreen) {
    // Through larger and smaller sizes first, so that nothing of them may stay behind.
    ResizeTo(1200, 900);
    ResizeTo(300, 700);
    ResizeTo(480, 588);
    // A 480x588 window is expected to give a profile of dpi 192 and height 640, the same as the
    // --screen string used for the fixed start below.
    EXPECT_EQ(192, GetScreenProfile().dpiX);
    EXPECT_EQ(640, GetScreenProfile().height);
    const QImage resized = window->grab().toImage();
    const QImage started = FixedStart("480x640@192");
    ASSERT_EQ(started.size(), resized.size());
    // The two grabs must match pixel for pixel, not only in size.
    EXPECT_TRUE(started == resized) << "the resized window differs from a --screen 480x640@192 start";
}

// Runs check on the modal dialog the command opens, then closes it.
void OnModalDialog(LyricsWindow& window, int command, const std::function<void(QDialog&)>& check) {
    // The timer is started before OnCommand because a modal dialog blocks OnCommand until it
    // closes; the timer's ticks then run inside the dialog's own loop, find the visible modal top
    // level, run check, and reject it, which lets OnCommand return.
    bool seen = false;
    // Until the dialog's own loop runs (the command may turn the loop before it opens).
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QDialog* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QDialog*>(top); shown && shown->isVisible() && shown->isModal()) dialog = shown;
        // seen keeps check from running twice if a further tick arrives before stop takes effect;
        // if no dialog ever opens, OnCommand returns with seen still false and the expectation
        // below fails.
        if (!dialog || seen) return;
        seen = true;
        poll.stop();
        check(*dialog);
        dialog->reject();
    });
    poll.start();
    window.OnCommand(command);
    EXPECT_TRUE(seen) << "command " << command << " opened no modal dialog";
}

TEST_F(DesktopWindow, DialogsCoverTheWindowAtItsDpiAndOneOpenedFromAnotherStandsAboveIt) {
    SettingsDialogsQt dialogs;
    SetSettingsDialogs(&dialogs);
    // The guard's destructor clears the registered dialogs on every way out of the test, including
    // a failed ASSERT, so a dangling pointer to the local dialogs never outlives it.
    struct Unset {
        ~Unset() { SetSettingsDialogs(nullptr); }
    } unset;
    AddTones(2);
    ResizeTo(1200, 900);
    const int dpi = GetScreenProfile().dpiY;
    // At 1200x900 the dpi is expected above 192, so the dialog font checks run at a dpi well apart
    // from the device's.
    ASSERT_GT(dpi, 192);
    for (int command : {IDM_OPTIONS, IDM_EFFECTS, IDM_OPEN_FILE, IDM_OPEN_URL, IDM_ABOUT, IDM_SLEEP_TIMER,
                        IDM_MODIFY_PLAYLIST}) {
        SCOPED_TRACE(command);
        // Each dialog must take the window's exact geometry, be resizable, and use the ScaleY(11)
        // font of the current dpi.
        OnModalDialog(*window, command, [&](QDialog& dialog) {
            EXPECT_EQ(window->geometry(), dialog.geometry());
            EXPECT_LT(dialog.minimumWidth(), dialog.maximumWidth()) << "the dialog can be resized";
            EXPECT_EQ(ScaleY(11), dialog.font().pixelSize());
        });
    }

    // "Download Lyrics..." from Modify Playlist: the search stands over the playlist, active,
    // and stays open when the playlist closes.
    window->openLyricsSearch = [this](int index) { OpenLyricsSearch(*window, index); };
    QDialog* search = nullptr;
    OnModalDialog(*window, IDM_MODIFY_PLAYLIST, [&](QDialog& playlist) {
        playlist.findChild<QListWidget*>("entries")->setCurrentRow(0);
        window->playlistDialog->OnCommand(IDM_DOWNLOAD_LYRICS);
        QCoreApplication::processEvents();
        search = window->findChild<QDialog*>("lyricsSearch");
        // An ASSERT here only leaves the lambda, so OnModalDialog still rejects the playlist
        // afterwards.
        ASSERT_TRUE(search && search->isVisible());
        EXPECT_EQ(&playlist, search->parentWidget());
        EXPECT_EQ(search, QApplication::activeWindow());
        EXPECT_EQ(window->geometry(), search->geometry());
    });
    // Once the playlist has been rejected, the search is expected to survive it, now parented to
    // the main window.
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(window.get(), search->parentWidget());
    search->close();
}

TEST_F(DesktopWindow, SizePlaceAndMaximisedStateComeBackWhereTheyAreOnAScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ResizeTo(400, 500);
    window->move(area.left() + 20, area.top() + 30);
    QCoreApplication::processEvents();
    const QPoint place = window->pos();
    // Open builds a new window in the same home; it must come back at the size and place the
    // previous one had.
    Open();
    EXPECT_EQ(QSize(400, 500), window->size());
    EXPECT_EQ(place, window->pos());

    window->showMaximized();
    QCoreApplication::processEvents();
    Open();
    EXPECT_TRUE(window->isMaximized());
    // The maximised state is expected in the stored settings as 1, and showNormal must then
    // restore the 400x500 size kept underneath it.
    EXPECT_EQ(1, window->GetSettings()->windowMaximized);
    window->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(QSize(400, 500), window->size()) << "the size it comes back to";

    // A place no screen shows any more: the first start's size and place again.
    window->move(area.right() + 5000, area.top());
    QCoreApplication::processEvents();
    Open();
    // The same formula as the first test: the dpi for the full width and three quarters of the
    // available height.
    const WindowSize first = DeviceWindowAt(DpiForWindow(area.width(), area.height() * 3 / 4));
    EXPECT_EQ(QSize(first.width, first.height), window->size());
    EXPECT_TRUE(area.contains(window->geometry()));
}

using DesktopHabits = LyricsWindowTest;

// A drop of data on the window at its centre, through Qt's drop events.
void Drop(QWidget& window, QMimeData& data) {
    // The enter event must be accepted before the drop is sent, as Qt delivers drops only after an
    // accepted enter; a refused enter stops the helper with a fatal failure.
    const QPointF at(window.width() / 2.0, window.height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QCoreApplication::processEvents();
}

TEST_F(DesktopHabits, DroppedFilesFoldersAndAddressesJoinTheListAndPlay) {
    SetAudioBackend("null");
    const std::wstring song = Tone("dropped.wav", 2.0);
    const std::string folder = home + "/album";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WriteWav(folder + "/a.wav", MakeTone(8000, 1, 0.2)));
    ASSERT_TRUE(WriteWav(folder + "/b.wav", MakeTone(8000, 1, 0.2)));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdWString(song)), QUrl::fromLocalFile(QString::fromStdString(folder))});
    Drop(*window, files);
    // One file plus a folder of two wav files gives three entries, and the list view shows all
    // three.
    EXPECT_EQ(3, window->GetEntryCount());
    EXPECT_EQ(3, window->listView->count());
    EXPECT_EQ(0, window->GetCurrentIndex()) << "nothing played, so the first dropped entry plays";
    ASSERT_TRUE(PumpUntil([this] { return engine->GetState() == kPlaying; }));
    // Pausing keeps the current entry fixed while the later drops are checked.
    engine->Pause();

    // A link from a browser joins the end; what plays keeps playing.
    QMimeData link;
    // The trailing newline of the dragged text is expected to be dropped from the stored path.
    link.setText(QStringLiteral("http://127.0.0.1:9/stream\n"));
    Drop(*window, link);
    ASSERT_EQ(4, window->GetEntryCount());
    EXPECT_EQ(L"http://127.0.0.1:9/stream", window->GetEntry(3)->path);
    EXPECT_EQ(0, window->GetCurrentIndex());

    // A file that is gone is named; a folder whose files are all listed is no empty folder.
    QMimeData again;
    again.setUrls({QUrl::fromLocalFile(QString::fromStdString(home + "/gone.wav")),
                   QUrl::fromLocalFile(QString::fromStdString(folder))});
    // The folder is dropped again together with a missing file: the count stays at 4, so its
    // already-listed files are not added twice and the only notice names the missing file.
    Drop(*window, again);
    EXPECT_EQ(4, window->GetEntryCount());
    EXPECT_EQ(QStringLiteral("Cannot add gone.wav: file not found"), window->Notice());

    QMimeData nothing;
    nothing.setText(QStringLiteral("just words"));
    // Plain text that is no link must be refused at the enter event, so no drop follows it.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &nothing, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(DesktopHabits, TheWheelMovesTheVolumeAndTheSeekBar) {
    SetAudioBackend("null");
    AddTones(1, 30.0);
    ASSERT_TRUE(window->Play(0));
    // Paused, so that only the wheel moves the position.
    ASSERT_TRUE(PumpUntil([this] { return engine->GetState() == kPlaying; }));
    engine->Pause();
    ASSERT_TRUE(PumpUntil([this] { return engine->GetState() == kPaused; }));
    // One notch is an angle delta of 120, the usual wheel step in Qt; positive notches scroll up.
    auto wheel = [this](int x, int y, int notches) {
        QWheelEvent e(QPointF(x, y), window->mapToGlobal(QPointF(x, y)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window.get(), &e);
        QCoreApplication::processEvents();
    };
    // Each 16-bit half starts at 0x8000, so the wheel has room to move the low half both up and
    // down.
    SetWaveVolume(0x80008000u);
    const uint32_t before = GetWaveVolume();
    wheel(window->volumeLeft + window->volumeWidth / 2, window->volumeTop + window->volumeHeight / 2, 1);
    EXPECT_GT(GetWaveVolume() & 0xFFFF, before & 0xFFFF);
    wheel(window->volumeLeft + window->volumeWidth / 2, window->volumeTop + window->volumeHeight / 2, -2);
    EXPECT_LT(GetWaveVolume() & 0xFFFF, before & 0xFFFF);

    window->SeekTo(10000);
    wheel(window->clientWidth / 2, window->seekTop, 2);
    // From 10000, two notches up reach about 20000 and one notch down returns to about 15000, so
    // each notch moves the position by about 5000; 1500 allows for timing.
    EXPECT_NEAR(20000, engine->GetPosition(), 1500);
    wheel(window->clientWidth / 2, window->seekTop, -1);
    EXPECT_NEAR(15000, engine->GetPosition(), 1500);
}

TEST_F(DesktopHabits, TheWheelScrollsTheLyricsWhichComeBackToTheCurrentLine) {
    window->GetLyricsSettings()->showMode = 2;
    window->GetLyricsSettings()->sentenceMode = 2;
    window->ApplyShowMode();
    std::string text;
    for (int i = 0; i < 30; ++i) text += "[00:" + std::to_string(10 + i) + ".00]line " + std::to_string(i) + "\n";
    window->lyrics.LoadBytes(text);
    window->lyrics.Locate(25.5, false, true);  // "line 15" is sung
    window->panes.scrollQuietMs = 300;  // the drag's test checks the player's own wait
    const QImage following = window->lyricsPane->Render();
    auto wheel = [this](int notches) {
        QWheelEvent e(QPointF(5, 5), window->lyricsPane->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->lyricsPane, &e);
    };
    wheel(3);
    EXPECT_EQ(12, window->panes.ScrolledLyricsLine()) << "three lines back from the current one at the top";
    wheel(-1);
    EXPECT_EQ(13, window->panes.ScrolledLyricsLine());
    wheel(100);
    EXPECT_EQ(0, window->panes.ScrolledLyricsLine());
    EXPECT_NE(following, window->lyricsPane->Render());
    // After scrollQuietMs of no wheel, the pane returns to following, shown by -1 from
    // ScrolledLyricsLine.
    EXPECT_TRUE(PumpUntil([this] { return window->panes.ScrolledLyricsLine() == -1; }, 3000));
}

TEST_F(DesktopHabits, TheListStaysUnderThePointerAndFollowsTheSongLater) {
    EXPECT_EQ(window->listQuietMs, 3000u) << "the player's own wait";
    // The default 3000 ms wait is checked first, then cut to 300 ms so the test stays short.
    window->listQuietMs = 300;
    AddTones(40);
    window->listView->scrollToTop();
    const int top = window->listView->verticalScrollBar()->value();
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), window->listView->viewport()->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // A move over the viewport marks the pointer as over the list, which is what holds the scroll
    // back.
    QApplication::sendEvent(window->listView->viewport(), &move);
    const auto left = std::chrono::steady_clock::now();
    window->FollowCurrentRow(39);
    EXPECT_EQ(39, window->listView->currentRow());
    EXPECT_EQ(top, window->listView->verticalScrollBar()->value()) << "the list stays where the pointer is";
    ASSERT_TRUE(PumpUntil([this, top] { return window->listView->verticalScrollBar()->value() != top; }, 6000));
    // 250 rather than 300 leaves slack for timer accuracy while still proving the scroll waited.
    EXPECT_GE(std::chrono::steady_clock::now() - left, std::chrono::milliseconds(250)) << "not before the wait";
    const QRect row = window->listView->visualItemRect(window->listView->item(39));
    EXPECT_TRUE(window->listView->viewport()->rect().contains(row)) << "then it follows the song";
}

TEST_F(DesktopHabits, TabMarksTheFocusedPartAndAClickTakesTheMarkAway) {
    window->show();
    window->activateWindow();
    window->listView->setFocus(Qt::ActiveWindowFocusReason);
    QCoreApplication::processEvents();
    auto* mark = window->findChild<QWidget*>(QStringLiteral("FocusMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isVisible()) << "no mark until the keys move the focus";
    const QRect panel(0, 0, window->clientWidth, window->clientHeight);
    // Tab goes from the list to the panel and back; the mark follows.
    const QRect marks[] = {panel, window->listView->geometry(), panel};
    for (const QRect& want : marks) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_TRUE(mark->isVisible());
        EXPECT_EQ(want, mark->geometry());
        // Drawn in the highlight colour at its edge, over what lies beneath.
        const QImage picture = window->grab(want).toImage();
        // The pixel at the grab's left edge, halfway down, must be exactly the highlight colour.
        EXPECT_EQ(mark->palette().color(QPalette::Highlight).rgb(), picture.pixelColor(0, want.height() / 2).rgb());
    }
    QTest::mouseClick(window->listView->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->listView->hasFocus());
    EXPECT_FALSE(mark->isVisible());
}

TEST_F(DesktopHabits, DesktopKeysAndKeysShownInTheMenus) {
    // With runCommands off, each key's command is expected to land in window->commands, which is
    // cleared before every key.
    window->runCommands = false;
    window->activateWindow();
    window->listView->setFocus();
    QCoreApplication::processEvents();
    const std::pair<int, int> keys[] = {{Qt::Key_Space, IDM_PLAY_PAUSE},      {Qt::Key_Left, IDM_REWIND},
                                        {Qt::Key_Right, IDM_FORWARD},         {Qt::Key_MediaNext, IDM_NEXT},
                                        {Qt::Key_MediaPrevious, IDM_PREVIOUS}, {Qt::Key_MediaStop, IDM_STOP},
                                        {Qt::Key_MediaTogglePlayPause, IDM_PLAY_PAUSE}};
    for (const auto& [key, command] : keys) {
        window->commands.clear();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(window->listView, &press);
        QApplication::sendEvent(window->listView, &release);
        QCoreApplication::processEvents();
        EXPECT_EQ(std::vector<int>{command}, window->commands) << "key " << std::hex << key;
    }
    // Play and Pause keys name a state: stopped, Play plays and Pause does nothing.
    for (const auto& [key, commands] : {std::pair{Qt::Key_MediaPlay, std::vector<int>{IDM_PLAY_PAUSE}},
                                        std::pair{Qt::Key_MediaPause, std::vector<int>{}}}) {
        window->commands.clear();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window->listView, &press);
        QCoreApplication::processEvents();
        EXPECT_EQ(commands, window->commands) << "key " << std::hex << key;
    }
    auto* play = window->findChild<QMenu*>(QStringLiteral("Play"));
    ASSERT_NE(play, nullptr);
    auto* item = play->findChild<QAction*>(QString::number(IDM_PLAY_PAUSE));
    ASSERT_NE(item, nullptr);
    // The key follows a tab in the action's text, the form menus use to show a shortcut at the
    // right.
    EXPECT_EQ(QStringLiteral("Play/Pause\tCtrl+Z"), item->text());
    auto* tool = window->findChild<QMenu*>(QStringLiteral("Tool"));
    EXPECT_NE(tool->findChild<QAction*>(QString::number(IDM_DOWNLOAD_LYRICS)), nullptr);
    // One choice of several: radio marks.
    window->OnInitMenuPopup(play, kPlayPopupId);
    auto* none = play->findChild<QAction*>(QString::number(IDM_REPEAT_NONE));
    ASSERT_NE(none->actionGroup(), nullptr);
    EXPECT_TRUE(none->actionGroup()->isExclusive());
    // The panel's buttons and the toolbar say what they do and their key.
    EXPECT_EQ(QStringLiteral("Play/Pause (Ctrl+Z)"),
              window->ButtonToolTip(ScaleX(5) + ScaleX(25) + 2, window->buttonTop + 2));
    const std::pair<int, const char*> tips[] = {{IDM_ADD_FILE, "Add File... (Ctrl+A)"},
                                                {IDM_MOVE_SELECTED_UP, "Move Up"},
                                                {IDM_LYRICS_MODE_MENU, "Lyrics Mode (Ctrl+F steps through it)"}};
    for (const auto& [id, tip] : tips) {
        auto* button = window->findChild<QToolButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(QString::fromLatin1(tip), button->toolTip());
    }
}

}  // namespace
}  // namespace vl::test

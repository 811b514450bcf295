// The cover of the playing song in the desktop layout's transport bar and large view, the tray
// icon's menu, closing to the tray, and the names a screen reader reads of every control.
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTableView>

#include <functional>
#include <set>

#include "desktop/qt/cover_picture.h"
#include "desktop/qt/desktop_tray.h"
#include "desktop/qt/transport_bar.h"
#include "lyrics/qt/lyrics_pane.h"
#include "gui_desktop/desktop_fixture.h"
#include "platform/text.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

// The songs of tools/make_cover_fixtures.py, once per test program.
const std::string& CoverSongs() {
    // The lambda runs once per test program, on the first call, so the script makes its files a
    // single time; the static then holds either the folder or an empty string.
    static const std::string folder = [] {
        const std::string out = TempDir() + "/covers";
        // RunCommand returning 0 counts as success and yields the folder; any other result yields
        // an empty string, which the cover test asserts against before using any path.
        return RunCommand("/usr/bin/python3 " + SourceDir() + "/tools/make_cover_fixtures.py " + out) == 0 ? out : std::string();
    }();
    return folder;
}

// The colour in the middle of a picture.
QColor Middle(const QPixmap& picture) {
    const QImage image = picture.toImage();
    // Integer halving picks the centre pixel, so a 96 x 96 picture is read at (48, 48).
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Only a strong red passes: (200, 30, 30) is red, while a grey such as (128, 128, 128) fails on
// green and blue.
bool IsCoverRed(const QColor& c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; }

TEST_F(DesktopWindowTest, TheCoverInTheSongsTagsShowsInTheBarAndTheLargeView) {
    ASSERT_FALSE(CoverSongs().empty()) << "tools/make_cover_fixtures.py failed";
    ASSERT_TRUE(window->AddEntry(WidePath(CoverSongs() + "/picture.mp3")));
    ASSERT_TRUE(window->AddEntry(WidePath(CoverSongs() + "/none/song.mp3")));
    // The bar is read only after RefreshTransport, so it reflects the entries just added.
    window->RefreshTransport();
    QLabel* bar = window->transport->artLabel();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(IsCoverRed(Middle(bar->pixmap()))) << Middle(bar->pixmap()).name().toStdString();
    // In the screen's pixels: twice as many at a ratio of 2.
    EXPECT_EQ(QSize(96, 96), CoverPicture(QImage(), 48, 2.0, window->palette()).size());

    // The large view starts hidden; processEvents lets the show and its layout happen before
    // isVisible and grab are checked.
    EXPECT_FALSE(window->coverView->isVisible());
    window->OnCommand(IDM_SHOW_ART);
    QApplication::processEvents();
    EXPECT_TRUE(window->coverView->isVisible());
    EXPECT_TRUE(IsCoverRed(Middle(window->coverView->grab())));

    // A song without a cover: the placeholder, not the last song's cover.
    ASSERT_TRUE(window->Play(1));
    window->RefreshTransport();
    EXPECT_FALSE(IsCoverRed(Middle(bar->pixmap())));
    // A null Cover shows the view dropped the previous song's picture rather than keeping it.
    EXPECT_TRUE(window->coverView->Cover().isNull());
    // The view is kept for the next start.
    Open();
    EXPECT_TRUE(window->ArtShown());
}

TEST_F(DesktopWindowTest, TheLargeCoverLeavesTheListItsRowsAndStaysWhereTheUserPutsIt) {
    // The size a first start has on a 1920 x 1080 screen at 192 dpi, the lyrics beside the list.
    window->resize(864, 486);
    // IDM_LYRICS_BELOW is sent only when the lyrics are below, so the window ends with the lyrics
    // beside the list either way.
    if (window->LyricsBelow()) window->OnCommand(IDM_LYRICS_BELOW);
    window->OnCommand(IDM_SHOW_ART);
    QApplication::processEvents();
    QSplitter* split = window->listSplitter;
    ASSERT_TRUE(window->coverView->isVisible());
    // The +1 allows for rounding: with a splitter 300 pixels high, the cover may be at most 101
    // and the table at least 150.
    EXPECT_LE(window->coverView->height(), split->height() / 3 + 1);
    EXPECT_GE(window->table->height(), split->height() / 2);

    // Dragged higher, and so at the next start.
    QSplitterHandle* handle = split->handle(1);
    // Moving 40 pixels up should grow the cover view by 40, so this handle lies directly above the
    // cover view.
    const QPoint from = handle->rect().center(), to = from - QPoint(0, 40);
    auto mouse = [&](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        // The events go straight to the handle with no real pointer; the pressed button is always
        // Left, while the held buttons fall to NoButton on release.
        QMouseEvent e(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    };
    const int before = window->coverView->height();
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    const int dragged = window->coverView->height();
    // Two pixels of slack cover the splitter's own rounding.
    EXPECT_NEAR(before + 40, dragged, 2);
    Open();
    // The window is given the same size again so the restored split is compared at the size it was
    // saved at.
    window->resize(864, 486);
    QApplication::processEvents();
    EXPECT_NEAR(dragged, window->coverView->height(), 2);
}

TEST_F(DesktopWindowTest, TheTrayMenuDrivesThePlayerAndClosingToTheTrayIsAChoice) {
    // The tray is not there at once, so the test waits up to two seconds for it to exist.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->tray != nullptr; }, 2000));
    // With runCommands off, triggered commands are only recorded in window->commands, so the Exit
    // item cannot end the test.
    window->runCommands = false;
    std::vector<int> sent;
    for (QAction* action : window->tray->Menu()->actions())
        if (action->data().toInt() != 0) {
            // Clearing before each trigger keeps sent in menu order, one action's commands at a
            // time.
            window->commands.clear();
            action->trigger();
            sent.insert(sent.end(), window->commands.begin(), window->commands.end());
        }
    EXPECT_EQ(std::vector<int>({IDM_PLAY_PAUSE, IDM_NEXT, IDM_PREVIOUS, IDM_EXIT}), sent);
    // Show and hide.
    window->tray->ToggleWindow();
    EXPECT_FALSE(window->isVisible());
    window->tray->ToggleWindow();
    EXPECT_TRUE(window->isVisible());
    // Off by default, and kept when chosen.
    EXPECT_FALSE(window->ClosesToTray());
    // Commands run again from here, so the close-to-tray choice really changes the setting.
    window->runCommands = true;
    window->OnCommand(IDM_CLOSE_TO_TRAY);
    Open();
    EXPECT_TRUE(window->ClosesToTray());
}

// Runs with a tray under openbox (tests/desktop/tray_session.sh); skipped where none can exist.
TEST_F(DesktopWindowTest, ClosingToTheTrayKeepsThePlayerAndTheTrayBringsItBack) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "no tray on this desktop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->tray && window->tray->Shown(); }, 5000));
    window->OnCommand(IDM_CLOSE_TO_TRAY);
    ASSERT_TRUE(window->ClosesToTray());
    // The null backend lets playback reach the playing state without a sound device.
    SetAudioBackend("null");
    ASSERT_TRUE(window->AddEntry(Tone("long.wav", 30.0)));
    ASSERT_TRUE(window->Play(0));
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == kPlaying; }));

    // The spy counts aboutToQuit; a count of zero after the close shows the application never
    // began quitting.
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    EXPECT_FALSE(window->close()) << "the close is refused: the player stays";
    Pump(300);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(0, quitting.count());
    EXPECT_EQ(kPlaying, engine->GetState()) << "the music goes on";

    // The tray's Show the Window.
    QMenu* menu = window->tray->Menu();
    // Emitting aboutToShow mimics opening the menu, so items it sets up on showing are in place
    // before the search by text.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QAction* show = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Show the Window")) show = action;
    ASSERT_NE(nullptr, show);
    show->trigger();
    EXPECT_TRUE(PumpUntil([&] { return window->isVisible(); }));

    // Quit still ends it.
    window->OnCommand(IDM_CLOSE_TO_TRAY);
    EXPECT_TRUE(window->close());
}

// Roles a user acts on, which a screen reader must be able to name.
bool Interactive(QAccessible::Role role) {
    // The static set is built on the first call and then only looked up.
    static const std::set<QAccessible::Role> roles = {
        QAccessible::PushButton, QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::Slider,     QAccessible::SpinBox,  QAccessible::EditableText, QAccessible::Table,
        QAccessible::List,       QAccessible::Tree,     QAccessible::PageTab,     QAccessible::ButtonMenu,
        QAccessible::ButtonDropDown, QAccessible::MenuItem, QAccessible::ScrollBar, QAccessible::ColumnHeader};
    return roles.count(role) != 0;
}

TEST_F(DesktopWindowTest, EveryControlHasANameAScreenReaderReads) {
    AddTones(2);
    window->SyncTable();
    window->OnCommand(IDM_SHOW_ART);
    QApplication::processEvents();
    QStringList unnamed;
    int seen = 0;
    std::function<void(QAccessibleInterface*, const QString&)> walk = [&](QAccessibleInterface* node, const QString& path) {
        // Invisible nodes return at once, so hidden controls and everything under them need no
        // name.
        if (!node || node->state().invisible) return;
        const QString name = node->text(QAccessible::Name).trimmed();
        // Each step adds the role in hex and, when there is an object, its objectName, so a
        // failure message shows where the unnamed control sits.
        const QString here = path + QLatin1Char('/') + QString::number(node->role(), 16) +
                             (node->object() ? QLatin1Char(':') + node->object()->objectName() : QString());
        if (Interactive(node->role())) {
            ++seen;
            if (name.isEmpty()) unnamed << here;
        }
        // At most 200 children of each node are visited, which bounds the walk through long
        // tables.
        for (int i = 0; i < node->childCount() && i < 200; ++i) walk(node->child(i), here);
    };
    walk(QAccessible::queryAccessibleInterface(window.get()), QString());
    // More than 15 interactive nodes shows the walk really reached the window's controls, not just
    // an empty tree.
    EXPECT_GT(seen, 15);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DesktopWindowTest, AScreenReaderHearsTheLineBeingSung) {
    // The file is named for the tone AddTones makes, t0; the second line at 0:30 lies past the
    // 20-second tone, so only the first line is ever sung.
    ASSERT_TRUE(WriteFile(home + "/t0.lrc", "[00:00.00]First line\n[00:30.00]Second line\n"));
    SetAudioBackend("null");
    AddTones(1, 20.0);
    ASSERT_TRUE(window->Play(0));
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(window->lyricsSide.panes.Pane(0));
    ASSERT_NE(nullptr, pane);
    EXPECT_EQ(QStringLiteral("Lyrics"), pane->text(QAccessible::Name));
    // The pane reports the current line as its accessible description; the wait allows up to five
    // seconds for playback to reach it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->text(QAccessible::Description) == QStringLiteral("First line"); }, 5000))
        << pane->text(QAccessible::Description).toStdString();
}

}  // namespace
}  // namespace vl::test

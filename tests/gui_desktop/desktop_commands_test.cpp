// The desktop layout's menus and keys: every item and key names a row of the desktop's own
// table, no key is taken twice, every command is reachable, every handheld command but the
// device's has its desktop row, and the desktop's standard keys win over the handheld
// accelerators they collide with.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <set>
#include <utility>

#include "gui_desktop/desktop_fixture.h"
#include "platform/qt/command_table.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

bool IsCommand(int id) { return FindCommand(DesktopWindow::Commands(), id) != nullptr; }

// The commands no desktop menu or key offers, and why: the handheld's device (hold, the
// screen's power, its OK button), popups of the handheld's own, and a key that does nothing.
const std::set<int> kNotOnTheDesktop = {IDM_HOLD,           IDM_HOLD_DISPLAY, IDM_DISPLAY_OFF, IDM_SHELL_OK,
                                        IDM_LYRICS_MODE_MENU, IDM_SHOW_MENU,  IDM_SHOW_HIDE};

TEST_F(DesktopWindowTest, MenusAreTheDesktopsAndEveryItemIsACommand) {
    auto* bar = window->findChild<QMenuBar*>(QStringLiteral("menus"));
    ASSERT_NE(nullptr, bar);
    QStringList titles;
    for (QAction* top : bar->actions()) titles << top->text().remove(QLatin1Char('&'));
    EXPECT_EQ(titles, QStringList({"File", "Edit", "View", "Playback", "Lyrics", "Tools", "Help"}));
    // The bar is at the top of the window.
    EXPECT_EQ(0, bar->geometry().top());
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action->menu()) continue;
            EXPECT_TRUE(IsCommand(action->data().toInt())) << action->text().toStdString();
            EXPECT_FALSE(action->text().isEmpty());
        }
    }
}

TEST_F(DesktopWindowTest, NoKeyIsTakenTwiceAndEveryKeyIsACommand) {
    std::set<std::pair<int, int>> taken;
    for (const DesktopLayoutKey& k : DesktopKeys()) {
        EXPECT_TRUE(IsCommand(k.command)) << k.command;
        EXPECT_TRUE(taken.insert({k.key, int(k.modifiers.toInt())}).second) << "key " << k.key << " twice";
    }
    // The plain desktop keys of the command rows (Space, arrows, media keys) are taken apart
    // from the table: none of them may be in it without a modifier too.
    auto noPlainClash = [&](const auto& table) {
        for (const auto& row : table)
            for (const DesktopKey& key : row.desktopKeys)
                if (key.key) {
                    EXPECT_EQ(0u, taken.count({key.key, 0})) << row.id;
                }
    };
    noPlainClash(DesktopWindow::Commands());
}

TEST_F(DesktopWindowTest, EveryCommandIsInAMenuOrAKey) {
    std::set<int> reachable;
    for (const DesktopMenu& menu : DesktopMenus()) {
        std::vector<int> ids;
        MenuCommands(menu.items, menu.count, ids);
        reachable.insert(ids.begin(), ids.end());
    }
    for (const DesktopLayoutKey& k : DesktopKeys()) reachable.insert(k.command);
    auto check = [&](const auto& table) {
        for (const auto& row : table) {
            if (kNotOnTheDesktop.count(row.id)) continue;
            EXPECT_TRUE(reachable.count(row.id)) << row.text << " (" << row.id << ") is in no menu and has no key";
            EXPECT_TRUE(IsCommand(row.id)) << row.text << " (" << row.id << ") has no row of the desktop's";
        }
    };
    check(DesktopWindow::Commands());
    check(LyricsWindow::Commands());
    check(MainWindow::Commands());
}

TEST_F(DesktopWindowTest, StandardKeysWinOverTheHandheldOnes) {
    window->runCommands = false;
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        int command;  // 0: the key sends nothing
    } rows[] = {
        {Qt::Key_O, Qt::ControlModifier, IDM_OPEN_FILE},
        {Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, IDM_OPEN_FOLDER},
        {Qt::Key_L, Qt::ControlModifier, IDM_OPEN_URL},
        {Qt::Key_S, Qt::ControlModifier, IDM_SAVE_PLAYLIST},
        {Qt::Key_A, Qt::ControlModifier, IDM_SELECT_ALL},
        {Qt::Key_F, Qt::ControlModifier, IDM_FIND},
        {Qt::Key_Delete, Qt::NoModifier, IDM_DELETE_SELECTED},
        {Qt::Key_Q, Qt::ControlModifier, IDM_EXIT},
        {Qt::Key_Comma, Qt::ControlModifier, IDM_OPTIONS},
        {Qt::Key_F1, Qt::NoModifier, IDM_SHOW_KEYS},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, IDM_TEXT_BIGGER},
        {Qt::Key_Minus, Qt::ControlModifier, IDM_TEXT_SMALLER},
        {Qt::Key_Space, Qt::NoModifier, IDM_PLAY_PAUSE},
        // The media keys are the desktop's own rows' keys; nothing plays, so Pause does nothing.
        {Qt::Key_MediaPlay, Qt::NoModifier, IDM_PLAY_PAUSE},
        {Qt::Key_MediaPause, Qt::NoModifier, 0},
        {Qt::Key_MediaStop, Qt::NoModifier, IDM_STOP},
        {Qt::Key_MediaPrevious, Qt::NoModifier, IDM_PREVIOUS},
        {Qt::Key_MediaNext, Qt::NoModifier, IDM_NEXT},
        {Qt::Key_N, Qt::ControlModifier, IDM_NEXT},
        // The handheld's play, previous and rewind keys are the desktop's undo, copy and paste.
        {Qt::Key_Z, Qt::ControlModifier, IDM_UNDO},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, IDM_REDO},
        {Qt::Key_C, Qt::ControlModifier, IDM_COPY},
        {Qt::Key_V, Qt::ControlModifier, IDM_PASTE},
    };
    for (const Row& row : rows) {
        window->commands.clear();
        if (row.key >= Qt::Key_MediaPlay && row.key <= Qt::Key_MediaTogglePlayPause) {
            // QTest spells no media key: it comes as the desktop sends it, a bare press.
            QWidget* target = QApplication::focusWidget();
            QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers);
            QApplication::sendEvent(target ? target : window.get(), &press);
            QApplication::processEvents();
        } else {
            Press(row.key, row.modifiers);
        }
        const std::vector<int> expected = row.command ? std::vector<int>{row.command} : std::vector<int>{};
        EXPECT_EQ(expected, window->commands) << "key " << row.key;
    }
}

TEST_F(DesktopWindowTest, MenusShowTheDesktopKeys) {
    auto* file = window->findChild<QMenu*>(QStringLiteral("File"));
    ASSERT_NE(nullptr, file);
    std::map<int, QString> texts;
    for (QAction* action : file->actions()) texts[action->data().toInt()] = action->text();
    EXPECT_TRUE(texts[IDM_OPEN_FILE].endsWith(QStringLiteral("\tCtrl+O"))) << texts[IDM_OPEN_FILE].toStdString();
    EXPECT_TRUE(texts[IDM_OPEN_FOLDER].endsWith(QStringLiteral("\tCtrl+Shift+O")))
        << texts[IDM_OPEN_FOLDER].toStdString();
    EXPECT_TRUE(texts[IDM_EXIT].endsWith(QStringLiteral("\tCtrl+Q")));
}

}  // namespace
}  // namespace vl::test

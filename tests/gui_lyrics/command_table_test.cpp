// The command tables: every row is whole, and every menu item, toolbar button, key and
// hardware-button function of the windows names a command that a table runs.
#include <gtest/gtest.h>

#include <QMenu>
#include <QToolButton>

#include <iterator>
#include <memory>
#include <set>
#include <utility>

#include "gui_lyrics/lyrics_fixture.h"
#include "lyrics/hardware_buttons.h"
#include "platform/qt/command_table.h"
#include "settings/qt/playlist_dialog.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

template <class Window>
void ExpectWholeRows(const CommandTable<Window>& table, const char* name) {
    std::set<int> ids;
    for (const CommandRow<Window>& row : table) {
        EXPECT_NE(0, row.id) << name;
        EXPECT_TRUE(row.text && *row.text) << name << " " << row.id;
        EXPECT_NE(nullptr, row.run) << name << " " << row.id;
        // std::set::insert returns false in .second when the id is already present, which flags a
        // duplicate.
        EXPECT_TRUE(ids.insert(row.id).second) << name << ": " << row.id << " twice";
    }
}

bool IsWindowCommand(int id) {
    // An id counts as a window command if either table's FindCommand finds it.
    return FindCommand(LyricsWindow::Commands(), id) || FindCommand(MainWindow::Commands(), id);
}

TEST(CommandTables, EveryRowIsWholeAndNoIdIsTakenTwice) {
    ExpectWholeRows(MainWindow::Commands(), "player window");
    ExpectWholeRows(LyricsWindow::Commands(), "lyrics window");
    ExpectWholeRows(PlaylistDialog::Commands(), "playlist dialog");
    // The lyrics window's rows come first: one of them must not hide a row of the player.
    for (const CommandRow<LyricsWindow>& row : LyricsWindow::Commands())
        EXPECT_EQ(nullptr, FindCommand(MainWindow::Commands(), row.id)) << row.id;
}

// A desktop key sends one command, in whatever state it applies.
template <class Window>
void NoteDesktopKeys(const CommandTable<Window>& table, std::set<std::pair<int, int>>& taken) {
    // A key of 0 means the slot is unused. Both tables are passed the same set, so a (key, state)
    // pair may appear only once across the player and lyrics windows together.
    for (const CommandRow<Window>& row : table)
        for (const DesktopKey& key : row.desktopKeys)
            if (key.key) {
                EXPECT_TRUE(taken.insert({key.key, key.when}).second) << row.id;
            }
}

TEST(CommandTables, NoKeySendsTwoCommands) {
    // Player window keys are told apart by key and Ctrl. The lyrics keys of both tables share one
    // set, so they must not collide across the tables either.
    std::set<std::pair<int, bool>> window, lyrics;
    std::set<std::pair<int, int>> desktop;
    NoteDesktopKeys(LyricsWindow::Commands(), desktop);
    NoteDesktopKeys(MainWindow::Commands(), desktop);
    for (const CommandRow<MainWindow>& row : MainWindow::Commands()) {
        for (const KeyStroke& key : row.windowKeys) {
            if (key.key) {
                EXPECT_TRUE(window.insert({key.key, key.ctrl}).second) << row.id;
            }
        }
        if (row.lyricsKey.key) {
            EXPECT_TRUE(lyrics.insert({row.lyricsKey.key, row.lyricsKey.ctrl}).second) << row.id;
        }
    }
    for (const CommandRow<LyricsWindow>& row : LyricsWindow::Commands()) {
        // Only the first window key is checked. It must be 0 for lyrics rows.
        EXPECT_EQ(0, row.windowKeys[0].key) << row.id;  // the player window does not run these
        if (row.lyricsKey.key) {
            EXPECT_TRUE(lyrics.insert({row.lyricsKey.key, row.lyricsKey.ctrl}).second) << row.id;
        }
    }
}

// Every item of the menu and its sub-menus runs a command of the table and shows a text.
void ExpectCommands(QMenu* menu, const std::function<bool(int)>& known) {
    // An ASSERT inside this void helper ends only the helper, not the calling test.
    ASSERT_NE(nullptr, menu);
    // findChildren searches recursively, so sub-menu actions are reached. Actions that open
    // sub-menus, and separators, carry no command and are skipped.
    for (QAction* action : menu->findChildren<QAction*>()) {
        if (action->isSeparator() || action->menu()) continue;
        // An action without data reads as 0. No table may hold id 0, so such an item fails
        // `known`.
        const int id = action->data().toInt();
        EXPECT_TRUE(known(id)) << menu->objectName().toStdString() << ": " << action->text().toStdString();
        EXPECT_FALSE(action->text().isEmpty()) << id;
    }
}

TEST_F(LyricsWindowTest, EveryMenuItemButtonKeyAndFunctionIsACommand) {
    for (const char* name : {"File", "List", "Play", "Tool"})
        ExpectCommands(window->findChild<QMenu*>(QString::fromLatin1(name)), IsWindowCommand);
    for (int popup : {2, 3, 4, 5}) {
        std::unique_ptr<QMenu> menu(window->BuildPopup(popup));
        ExpectCommands(menu.get(), IsWindowCommand);
    }
    QWidget* bar = window->findChild<QWidget*>(QStringLiteral("menuBar"));
    ASSERT_NE(nullptr, bar);
    const auto toolButtons = bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    // Exactly five direct tool buttons sit on the menu bar. Each one's object name parses as its
    // command id.
    ASSERT_EQ(5, toolButtons.size());
    for (QToolButton* button : toolButtons) EXPECT_TRUE(IsWindowCommand(button->objectName().toInt()));
    for (const Accelerator& key : window->GetAccelerators()) EXPECT_TRUE(IsWindowCommand(key.command)) << key.key;
    // kUnmapCommand marks a hardware button with no function, so it is the only value exempt from
    // the check.
    for (int function : kButtonFunctions)
        if (function != kUnmapCommand) {
            EXPECT_TRUE(IsWindowCommand(function)) << function;
        }

    auto isPlayerCommand = [](int id) { return FindCommand(MainWindow::Commands(), id) != nullptr; };
    for (MenuKind kind : {kWindowMenu, kTrayMenu}) {
        // The call is qualified to reach MainWindow's own BuildMenu. Its items are checked against
        // the player table alone.
        std::unique_ptr<QMenu> menu(window->MainWindow::BuildMenu(kind));
        ExpectCommands(menu.get(), isPlayerCommand);
    }
}

}  // namespace
}  // namespace vl::test

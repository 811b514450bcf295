// The lyrics window's frame, menus, keys, hold and playlist list.
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "lyrics/hardware_buttons.h"
#include "lyrics/lyrics_commands.h"
#include "lyrics_fixture.h"
#include "ui/commands.h"

namespace vl::test {
namespace {

// The default window is 240 by 294 with the 26-high bar at 268, so it ends at 294; list and lyrics
// pane each get 84 rows, the pane starting at 154, two below the list's end at 152, and the
// comparison pane stays hidden in mode 1.
TEST_F(LyricsWindowTest, FillsTheScreenWithTheBarAlongTheBottom) {
    EXPECT_EQ(QSize(240, 294), window->size());
    EXPECT_EQ(QRect(0, 268, 240, 26), window->menuBar->geometry());
    EXPECT_EQ(1, settings->showMode) << "the default mode: list and lyrics";
    EXPECT_EQ(QRect(7, 68, 227, 84), window->listView->geometry());
    EXPECT_EQ(QRect(7, 154, 227, 84), window->lyricsPane->geometry());
    EXPECT_FALSE(window->comparisonPane->isVisible());
    // A larger window keeps the layout's rules with the client size as the screen.
    window->resize(300, 400);
    // Lets the resize be laid out before any geometry is read; without it the old 240-wide layout
    // would still be seen.
    QCoreApplication::processEvents();
    // The bar keeps its 26 rows at the new bottom: 374 plus 26 is 400.
    EXPECT_EQ(QRect(0, 374, 300, 26), window->menuBar->geometry());
    // The height passed is 426, the client's 400 plus the bar's 26, and the list is expected to
    // take the top half of that area less one row.
    const ContentArea a = ComputeContentArea(300, 426, 96, 96);
    EXPECT_EQ(QRect(a.left, a.top, a.width, a.height / 2 - 1), window->listView->geometry());
}

// A skin with Playlist=0 hides the list in modes 0, 1 and 4 alike; OnSize is called by hand after
// each change so the layout is redone at once.
TEST_F(LyricsWindowTest, SkinWithoutPlaylistHidesTheList) {
    const std::string skin = home + "/plain.gps";
    ASSERT_TRUE(WriteFile(skin, "[Versolune Skin PocketPC]\nPlaylist=0\n"));
    SetText(settings->skinFile, WidePath(skin));
    for (int mode : {0, 1, 4}) {
        Command(kShowModeCommands[mode]);
        window->OnSize(0, window->width(), window->height());
        EXPECT_FALSE(window->listView->isVisible()) << "mode " << mode;
    }
    // Clearing the skin path brings the list back on the next layout.
    SetText(settings->skinFile, L"");
    window->OnSize(0, window->width(), window->height());
    EXPECT_TRUE(window->listView->isVisible());
}

// Starting from the out-of-range 7, the first step lands on 1, then the modes run 2, 3, 4, 0 and
// back to 1; Open() then checks that both the show mode and the sentence mode were kept.
TEST_F(LyricsWindowTest, LyricsModeCommandStepsAndIsStored) {
    settings->showMode = 7;
    const int expected[] = {1, 2, 3, 4, 0, 1};
    for (int mode : expected) {
        Command(IDM_LYRICS_MODE);
        EXPECT_EQ(mode, settings->showMode);
    }
    Command(IDM_SCROLL_SENTENCE);
    Open();
    EXPECT_EQ(1, settings->showMode);
    EXPECT_EQ(1, settings->sentenceMode);
}

// The action of a menu by its command id, in any sub-menu.
QAction* Item(QMenu* menu, int id) { return menu->findChild<QAction*>(QString::number(id)); }

TEST_F(LyricsWindowTest, MenusCarryTheirCheckMarksAndReleaseTheButtons) {
    auto* bar = window->findChild<QMenuBar*>(QStringLiteral("menus"));
    ASSERT_NE(nullptr, bar);
    QStringList titles;
    for (QAction* a : bar->actions()) titles << a->text();
    EXPECT_EQ(QStringList({"File", "List", "Play", "Tool"}), titles);
    settings->showMode = 3;
    settings->sentenceMode = 2;
    settings->repeat = 2;
    settings->shuffle = 1;
    auto* tool = window->findChild<QMenu*>(QStringLiteral("Tool"));
    auto* play = window->findChild<QMenu*>(QStringLiteral("Play"));
    // Opening a popup counts as an open menu and gives up the registered buttons: menuOpen goes to
    // 1 and buttonsRegistered to 0.
    window->OnInitMenuPopup(tool, kToolPopupId);
    EXPECT_EQ(1, window->menuOpen);
    EXPECT_EQ(0, window->buttonsRegistered);
    // Exactly one of the five show-mode items carries the check, the one equal to showMode.
    for (int mode = 0; mode < 5; ++mode) EXPECT_EQ(mode == 3, Item(tool, kShowModeCommands[mode])->isChecked());
    for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(mode == 2, Item(tool, kSentenceModeCommands[mode])->isChecked());
    window->OnInitMenuPopup(play, kPlayPopupId);
    EXPECT_TRUE(Item(play, IDM_REPEAT_ONE)->isChecked());
    EXPECT_FALSE(Item(play, IDM_REPEAT_NONE)->isChecked());
    EXPECT_TRUE(Item(play, IDM_SHUFFLE)->isChecked());
    // Labels tell what the command does.
    EXPECT_EQ(QStringLiteral("Show Lyrics and Comparison"), Item(tool, IDM_SHOW_LYRICS_COMPARISON)->text());
    EXPECT_EQ(QStringLiteral("Volume"), tool->findChild<QMenu*>(QStringLiteral("Volume"))->title());
}

// A key press sent to the list (where the focus is).
void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Sent like a real key (QTest cannot type the media keys): the application's filters see it.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    // Processing events lets any command the press posted run before the caller reads the recorded
    // list.
    QCoreApplication::processEvents();
}

TEST_F(LyricsWindowTest, CtrlAcceleratorsActInTheListAndLettersDoNot) {
    // With runCommands off, commands are only recorded in window->commands, so the test checks the
    // mapping without playing or opening anything.
    window->runCommands = false;
    window->listView->setFocus();
    Press(window->listView, Qt::Key_E, Qt::ControlModifier);
    Press(window->listView, Qt::Key_F, Qt::ControlModifier);
    Press(window->listView, Qt::Key_Y, Qt::ControlModifier);
    Press(window->listView, Qt::Key_E);  // the base window's single-letter key
    Press(window->listView, Qt::Key_Z);
    // Only the three Ctrl accelerators come through, in press order; plain E and Z reach the list
    // as ordinary keys.
    EXPECT_EQ(std::vector<int>({IDM_EFFECTS, IDM_LYRICS_MODE, IDM_VOLUME_UP}), window->commands);
}

class HotKeys : public LyricsWindowTest {
protected:
    void SetUp() override {
        LyricsWindowTest::SetUp();
        settings->ClearKeyMap();
        // Each mapping is a triple whose last field is the command the key runs.
        settings->AddKeyMapping({0x21, 0xC1, IDM_PLAY_PAUSE});  // F1
        settings->AddKeyMapping({0x01, 0x8E, IDM_PLAY_PAUSE});  // the media key
        settings->AddKeyMapping({0x01, 0x26, IDM_HOLD});        // Up
        settings->AddKeyMapping({0x21, 0xC2, IDM_OPEN_FILE});   // F2
        // Unregistering and registering again makes the buttons follow the new map set just above.
        window->UnregisterButtons();
        window->RegisterButtons();
        window->runCommands = false;
        window->listView->setFocus();
    }
    // Clears the record, sends one press and release to the list, and returns the commands that
    // key produced.
    std::vector<int> After(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        window->commands.clear();
        Press(window->listView, key, modifiers);
        QCoreApplication::processEvents();
        return window->commands;
    }
};

TEST_F(HotKeys, MappedKeysRunTheirFunctionsAndHoldStopsTheStandardOnes) {
    const std::vector<int> play{IDM_PLAY_PAUSE}, none;
    EXPECT_EQ(play, After(Qt::Key_F1));
    EXPECT_EQ(play, After(Qt::Key_MediaTogglePlayPause));
    EXPECT_EQ(none, After(Qt::Key_F1, Qt::ControlModifier)) << "Ctrl+F1 is another key";
    EXPECT_EQ(none, After(Qt::Key_F3)) << "not mapped";
    // Commands run here so IDM_HOLD really turns hold on rather than only being recorded.
    window->runCommands = true;
    EXPECT_EQ(std::vector<int>({IDM_HOLD}), After(Qt::Key_Up));
    ASSERT_EQ(1, window->holdOn);
    EXPECT_EQ(1, window->holdNoticeShown);
    window->runCommands = false;
    window->holdNoticeShown = 0;
    // Under hold a standard button runs nothing and shows the hold notice again, which is why the
    // counter was reset just before.
    EXPECT_EQ(none, After(Qt::Key_F1)) << "a standard button under hold";
    EXPECT_EQ(1, window->holdNoticeShown);
    EXPECT_EQ(play, After(Qt::Key_MediaTogglePlayPause)) << "a remote key still plays";
    // F2 is mapped, but IDM_OPEN_FILE is blocked under hold, unlike play and pause.
    EXPECT_EQ(none, After(Qt::Key_F2)) << "not an always-allowed command";
    window->holdNoticeShown = 0;
    EXPECT_EQ(none, After(Qt::Key_Down)) << "an unmapped standard button";
    EXPECT_EQ(1, window->holdNoticeShown);
    window->runCommands = true;
    // The hold command toggles, so the same mapped key turns hold off.
    EXPECT_EQ(std::vector<int>({IDM_HOLD}), After(Qt::Key_Up)) << "the hold button releases the lock";
    EXPECT_EQ(0, window->holdOn);
    // Without hold an unmapped arrow is a plain key of the list again.
    EXPECT_EQ(none, After(Qt::Key_Down));
}

TEST_F(HotKeys, HoldSwallowsPointerInput) {
    window->runCommands = true;
    Command(IDM_HOLD);
    ASSERT_EQ(1, window->holdOn);
    // The click lands on the window's play button, measured from the button row's top.
    const QPoint playButton(5 + 25 + 12, window->buttonTop + 10);
    window->commands.clear();
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, playButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->commands.empty());
    // Once hold is released, the same click gives IDM_PLAY_PAUSE, so only hold blocked it before.
    Command(IDM_HOLD);
    window->runCommands = false;
    window->commands.clear();
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, playButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(std::vector<int>({IDM_PLAY_PAUSE}), window->commands);
}

TEST_F(HotKeys, OpenMenuLetsOnlyAlwaysAllowedCommandsThroughAndBurstsActOnce) {
    window->menuOpen = 1;
    window->commands.clear();
    // While a menu is open, only the play key gets through; the key mapped to IDM_OPEN_FILE is
    // dropped.
    window->OnHotKey(0, 0, 0xC2);
    window->OnHotKey(0, 0, 0xC1);
    QCoreApplication::processEvents();
    EXPECT_EQ(std::vector<int>({IDM_PLAY_PAUSE}), window->commands);
    window->menuOpen = 0;
    window->commands.clear();
    // Three identical hot keys posted in a row run the command once, not three times.
    for (int i = 0; i < 3; ++i) window->PostHotKey(MOD_WIN, 0xC1);
    Pump(50);
    EXPECT_EQ(std::vector<int>({IDM_PLAY_PAUSE}), window->commands);
}

TEST_F(HotKeys, AKeyAfterAMenuBringsTheButtonsBack) {
    // With the buttons given up and a menu marked open, a mapped key still runs its command, and
    // handling it closes the menu state and registers the buttons again.
    window->UnregisterButtons();
    window->menuOpen = 1;
    EXPECT_EQ(std::vector<int>({IDM_PLAY_PAUSE}), After(Qt::Key_F1));
    EXPECT_EQ(0, window->menuOpen);
    EXPECT_EQ(1, window->buttonsRegistered);
}

}  // namespace
}  // namespace vl::test

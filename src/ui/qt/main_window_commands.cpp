// The player's commands, its popup menus and the tray icon.
#include <QApplication>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>


#include "platform/qt/app_icon.h"
#include "platform/qt/command_table.h"
#include "platform/screen_profile.h"
#include "settings/player_settings.h"
#include "ui/commands.h"
#include "ui/qt/main_window.h"
#include "ui/string_table.h"

namespace vl {

namespace {

// Mouse messages a tray activation stands for.
constexpr int kTrayLeftDown = 513;
// OnTrayNotify opens the tray menu for both the left-down and the right-down value, and only the
// double-click value restores the window; ShowTrayIcon maps Qt's activation reasons onto these
// three values.
constexpr int kTrayDoubleClick = 515;
constexpr int kTrayRightDown = 516;

// Shared by both popups as the Repeat submenu; each row's check callback compares settings->repeat
// with its own value (0, 1 or 2), so the mark follows the setting.
constexpr MenuEntry kRepeatMenu[] = {{IDM_REPEAT_NONE}, {IDM_REPEAT_ALL}, {IDM_REPEAT_ONE}};

// Entries with id 0 carry no command: ShowMenu and OnTrayNotify run a chosen id only when it is
// nonzero, so selecting such an entry does nothing.
constexpr MenuEntry kWindowMenuEntries[] = {
    {IDM_OPEN_FILE},   {IDM_ADD_FILE}, {IDM_OPEN_URL},  {IDM_MODIFY_PLAYLIST},
    {IDM_SAVE_PLAYLIST}, {IDM_DOWNLOAD_LYRICS},        {0},
    {IDM_PLAY_PAUSE},  {IDM_STOP},     {IDM_PREVIOUS},  {IDM_NEXT},
    {IDM_REWIND},      {IDM_FORWARD},  {0},             SubMenu("Repeat", kRepeatMenu, "RepeatMenu"),
    {IDM_SHUFFLE},     {0},            {IDM_VOLUME_UP}, {IDM_VOLUME_DOWN},
    {IDM_EFFECTS},     {IDM_OPTIONS},  {IDM_SLEEP_TIMER}, {IDM_TOP_MOST},
    {0},               {IDM_ABOUT},    {IDM_EXIT},
};

// The tray menu starts with IDM_SHOW_HIDE, whose row only restores a hidden window and does
// nothing when the window is visible.
constexpr MenuEntry kTrayMenuEntries[] = {
    {IDM_SHOW_HIDE}, {0},           {IDM_PLAY_PAUSE}, {IDM_STOP},
    {IDM_PREVIOUS},  {IDM_NEXT},    {0},              SubMenu("Repeat", kRepeatMenu, "RepeatMenu"),
    {IDM_SHUFFLE},   {IDM_TOP_MOST}, {0},             {IDM_EXIT},
};

// CommandState passes this 1 or 0 through for checkable rows; rows with no check callback report
// kNotCheckable instead.
int Checked(bool on) { return on ? 1 : 0; }

}  // namespace

// The table is built on the first call and shared by every MainWindow. CommandText, CommandState
// and OnCommand look rows up in it by id through FindCommand, and GetAccelerators reads only the
// player-window keys from it.
const CommandTable<MainWindow>& MainWindow::Commands() {
    using W = MainWindow;
    using K = KeyStroke;
    using D = DesktopKey;
    // Keys: up to two in the player window (plain keys, Ctrl+Q), one in the lyrics window (Ctrl
    // and a letter), and the lyrics window's desktop keys (plain and media keys).
    static const CommandTable<MainWindow> table = {
        {IDM_PLAY_PAUSE, "Play/Pause", [](W& w) { w.CmdPlayPause(); }, nullptr,
         {K{Qt::Key_Z}, K{Qt::Key_Return}}, K{Qt::Key_Z, true},
         {D{Qt::Key_Space}, D{Qt::Key_MediaTogglePlayPause}, D{Qt::Key_MediaPlay, D::kUnlessPlaying},
          D{Qt::Key_MediaPause, D::kWhilePlaying}}},
        {IDM_STOP, "Stop", [](W& w) { w.CmdStop(); }, nullptr, {K{Qt::Key_X}, K{Qt::Key_Space}}, K{Qt::Key_X, true},
         {D{Qt::Key_MediaStop}}},
        {IDM_PREVIOUS, "Previous", [](W& w) { w.CmdPrevious(); }, nullptr, {K{Qt::Key_C}, K{Qt::Key_Left}},
         K{Qt::Key_C, true}, {D{Qt::Key_MediaPrevious}}},
        {IDM_REWIND, "Rew", [](W& w) { w.CmdRewind(); }, nullptr, {K{Qt::Key_V}, K{Qt::Key_PageUp}}, K{Qt::Key_V, true},
         {D{Qt::Key_Left}}},
        {IDM_FORWARD, "FF", [](W& w) { w.CmdForward(); }, nullptr, {K{Qt::Key_B}, K{Qt::Key_PageDown}},
         K{Qt::Key_B, true}, {D{Qt::Key_Right}}},
        {IDM_NEXT, "Next", [](W& w) { w.CmdNext(); }, nullptr, {K{Qt::Key_N}, K{Qt::Key_Right}}, K{Qt::Key_N, true},
         {D{Qt::Key_MediaNext}}},
        {IDM_REPEAT, "Repeat", [](W& w) { w.CmdRepeat(); }, nullptr, {K{Qt::Key_R}}, K{Qt::Key_R, true}},
        {IDM_REPEAT_NONE, "Repeat None", [](W& w) { w.CmdSetRepeat(RepeatMode::kNone); },
         [](const W& w) { return Checked(w.settings->repeat == 0); }},
        {IDM_REPEAT_ALL, "Repeat All", [](W& w) { w.CmdSetRepeat(RepeatMode::kAll); },
         [](const W& w) { return Checked(w.settings->repeat == 1); }},
        {IDM_REPEAT_ONE, "Repeat One", [](W& w) { w.CmdSetRepeat(RepeatMode::kOne); },
         [](const W& w) { return Checked(w.settings->repeat == 2); }},
        {IDM_SHUFFLE, "Shuffle",
         [](W& w) {
             w.CmdShuffle();
             // Shuffle shows as a cell that DrawPlayOptions draws, so that rectangle is repainted
             // here to keep the mark in step with the setting.
             w.InvalidatePlayOptions();
         },
         [](const W& w) { return Checked(w.settings->shuffle != 0); }, {K{Qt::Key_H}}, K{Qt::Key_H, true}},
        {IDM_OPEN_FILE, "Open File", [](W& w) { w.CmdOpenFile(); }, nullptr, {K{Qt::Key_O}}, K{Qt::Key_O, true}},
        {IDM_OPEN_URL, "Open URL", [](W& w) { w.CmdOpenUrl(); }, nullptr, {K{Qt::Key_U}}, K{Qt::Key_U, true}},
        {IDM_ADD_FILE, "Add File", [](W& w) { w.CmdAddFile(); }, nullptr, {K{Qt::Key_A}}, K{Qt::Key_A, true}},
        // F is taken in the player window and does nothing there (the lyrics window gives Ctrl+F
        // to its lyrics mode).
        {IDM_FIND, "Find", [](W&) {}, nullptr, {K{Qt::Key_F}}},
        {IDM_MODIFY_PLAYLIST, "Modify Playlist", [](W& w) { w.CmdModifyPlaylist(); }, nullptr,
         {K{Qt::Key_L}, K{Qt::Key_Tab}}, K{Qt::Key_L, true}},
        {IDM_SAVE_PLAYLIST, "Save Playlist", [](W& w) { w.CmdSavePlaylist(); }, nullptr, {K{Qt::Key_S}},
         K{Qt::Key_S, true}},
        {IDM_EFFECTS, "Effects", [](W& w) { w.CmdEffects(); }, nullptr, {K{Qt::Key_E}}, K{Qt::Key_E, true}},
        {IDM_VOLUME_UP, "Volume up", [](W& w) { w.CmdVolumeUp(); }, nullptr, {K{Qt::Key_Up}}, K{Qt::Key_Y, true}},
        {IDM_VOLUME_DOWN, "Volume down", [](W& w) { w.CmdVolumeDown(); }, nullptr, {K{Qt::Key_Down}},
         K{Qt::Key_T, true}},
        {IDM_SHOW_MENU, "Menu", [](W& w) { w.ShowMenu(nullptr); }, nullptr, {K{Qt::Key_M}}},
        {IDM_SHOW_HIDE, "Show/Hide",
         [](W& w) {
             // Only restores: this row never hides the window, and RestoreFromTray also removes
             // the tray icon.
             if (!w.isVisible()) w.RestoreFromTray();
         },
         nullptr, {K{Qt::Key_Escape}}},
        {IDM_EXIT, "Exit", [](W& w) { QMetaObject::invokeMethod(&w, "close", Qt::QueuedConnection); }, nullptr,
         {K{Qt::Key_Q, true}}, K{Qt::Key_Q, true}},
        {IDM_OPTIONS, "Options...", [](W& w) { w.CmdOptions(); }},
        {IDM_TOP_MOST, "Always on top", [](W& w) { w.CmdTopMost(); },
         [](const W& w) { return Checked(w.settings->windowTopMost != 0); }},
        {IDM_SLEEP_TIMER, "Sleep timer...", [](W& w) { w.CmdSleepTimer(); }},
        {IDM_DOWNLOAD_LYRICS, "Download Lyrics...", [](W& w) { w.CmdDownloadLyrics(); }},
        {IDM_ABOUT, "About...", [](W& w) { w.actions.About(); }},
    };
    return table;
}

const char* MainWindow::CommandText(int id) {
    // Unknown ids give nullptr. The method uses no instance state, so BuildMenu can hand it to
    // FillMenu as the text callback.
    const CommandRow<MainWindow>* row = FindCommand(Commands(), id);
    return row ? row->text : nullptr;
}

int MainWindow::CommandState(int id) const {
    // The result is 1 or 0 for a row with a check callback, and kNotCheckable both for an unknown
    // id and for a row without one.
    const CommandRow<MainWindow>* row = FindCommand(Commands(), id);
    return row && row->checked ? row->checked(*this) : kNotCheckable;
}

int MainWindow::OnCommand(int id) {
    // Unknown ids are ignored, and the result is 0 either way.
    if (const CommandRow<MainWindow>* row = FindCommand(Commands(), id)) row->run(*this);
    return 0;
}

const std::vector<Accelerator>& MainWindow::GetAccelerators() {
    // The list is cached in the member and built on the first call. Key slots left at 0 are
    // skipped, so a row with a single window key adds one entry.
    if (accelerators.empty()) {
        for (const CommandRow<MainWindow>& row : Commands())
            for (const KeyStroke& key : row.windowKeys)
                if (key.key) accelerators.push_back({key.key, key.ctrl, row.id});
    }
    return accelerators;
}

// The first accelerator listed for the command wins, in table order: IDM_PLAY_PAUSE gives Z rather
// than Return, IDM_EXIT gives Ctrl+Q in the platform's spelling, and IDM_OPTIONS, which has no
// window key, gives an empty string.
QString MainWindow::KeyText(int command) {
    for (const Accelerator& a : GetAccelerators())
        if (a.command == command)
            return QKeySequence(a.key | (a.ctrl ? int(Qt::ControlModifier) : 0) | (a.shift ? int(Qt::ShiftModifier) : 0) |
                                (a.alt ? int(Qt::AltModifier) : 0))
                .toString(QKeySequence::NativeText);
    return QString();
}

// ---------------------------------------------------------------- playlist commands

void MainWindow::CmdOpenFile() { actions.OpenFiles(); }
// These Cmd members forward to actions; the command table reaches them by id.
void MainWindow::CmdAddFile() { actions.AddFiles(); }
void MainWindow::CmdOpenUrl() { actions.OpenUrl(); }
void MainWindow::CmdModifyPlaylist() { actions.ModifyPlaylist(); }

void MainWindow::ShowLyricsSearch(int index) {
    // openLyricsSearch is an optional callback; when it is unset, the request is dropped.
    if (openLyricsSearch) openLyricsSearch(index);
}

void MainWindow::CmdSavePlaylist() { SavePlaylistAs(nullptr); }
void MainWindow::CmdShuffle() { actions.ToggleShuffle(); }

// ---------------------------------------------------------------- player commands

void MainWindow::CmdPlayPause() { actions.PlayPause(); }
void MainWindow::CmdStop() { actions.Stop(); }
void MainWindow::CmdPrevious() { actions.Previous(); }
void MainWindow::CmdNext() { actions.Next(); }
void MainWindow::CmdRewind() { actions.Rewind(); }
void MainWindow::CmdForward() { actions.Forward(); }
void MainWindow::CmdRepeat() { actions.CycleRepeat(); }
void MainWindow::CmdSetRepeat(RepeatMode mode) { actions.SetRepeat(mode); }
void MainWindow::CmdVolumeUp() { actions.VolumeUp(); }
void MainWindow::CmdVolumeDown() { actions.VolumeDown(); }

void MainWindow::ShowVolumeChange() {
    // Timer 3 is restarted on each change, so the 3000 ms count always starts from the latest
    // change. volumeDisplay makes DrawTitle show the volume readout in place of the title.
    KillTimer(3);
    volumeDisplay = 1;
    InvalidateTitle();
    SetTimer(3, 3000);
    InvalidateVolumeSlider();
}

void MainWindow::CmdEffects() { actions.Effects(); }
void MainWindow::CmdTopMost() { actions.ToggleTopMost(); }
void MainWindow::CmdOptions() { actions.Options(); }

void MainWindow::ApplyOptions() {
    // The skin is unloaded and loaded again after the options are taken, because LoadSkin reads
    // settings->skinFile and rebuilds the cached images and font. update() then schedules a full
    // repaint from the new images.
    actions.TakeOptions();
    UnloadSkin();
    LoadSkin();
    update();
}

void MainWindow::CmdSleepTimer() { actions.SleepTimer(); }

void MainWindow::CmdDownloadLyrics() {
    int index = GetCurrentIndex();
    // Without a current entry, a nonempty playlist falls back to its first entry: index -1 with
    // five entries becomes 0. An empty playlist or an unset callback does nothing.
    if (index < 0 && GetEntryCount() > 0) index = 0;
    if (index >= 0 && openLyricsSearch) openLyricsSearch(index);
}

// ---------------------------------------------------------------- menus and tray

QMenu* MainWindow::BuildMenu(MenuKind kind) {
    // The menu is parented to the window, but its callers delete it themselves as soon as exec
    // returns.
    auto* menu = new QMenu(this);
    menu->setObjectName(kind == kTrayMenu ? QStringLiteral("Tray") : QStringLiteral("Main"));
    if (kind == kTrayMenu) FillMenu(menu, kTrayMenuEntries, CommandText);
    else FillMenu(menu, kWindowMenuEntries, CommandText);
    // Check marks are set after the menu is filled, from CommandState for each id.
    SetCheckMarks(menu, [this](int id) { return CommandState(id); }, true);
    return menu;
}

void MainWindow::ShowMenu(const QPoint* point) {
    // popupMenu is non-null while a menu's exec loop runs, so a second request, such as key M or
    // another click, is ignored until that menu closes.
    if (popupMenu) return;
    QPoint at(0, 0);
    if (point) {
        at = *point;
    } else if (buttonCount == 8) {
        int dpiX = GetScreenProfile().dpiX, dpiY = GetScreenProfile().dpiY;
        at = QPoint(7 * ScaleX(25) + ScaleX(5) + (25 * dpiX + 48) / 192, ScaleY(57) + (20 * dpiY + 48) / 192);
    }
    popupMenu = BuildMenu(kWindowMenu);
    activateWindow();
    QAction* chosen = popupMenu->exec(mapToGlobal(at));
    // Each action's data holds its command id; a dismissed menu returns null, which becomes id 0.
    int id = chosen ? chosen->data().toInt() : 0;
    // The menu is deleted and the guard cleared before the command runs, so a command that opens a
    // menu again is not blocked by this one.
    delete popupMenu;
    popupMenu = nullptr;
    if (id) OnCommand(id);
}

void MainWindow::OnTrayNotify(int mouseMessage) {
    // A modal dialog owns the input meanwhile.
    if (!isEnabled() || QApplication::activeModalWidget()) return;
    // Left and right presses both open the tray menu at the cursor, with the same re-entrancy
    // guard that ShowMenu uses.
    if (mouseMessage == kTrayLeftDown || mouseMessage == kTrayRightDown) {
        if (popupMenu) return;
        popupMenu = BuildMenu(kTrayMenu);
        QAction* chosen = popupMenu->exec(QCursor::pos());
        int id = chosen ? chosen->data().toInt() : 0;
        delete popupMenu;
        popupMenu = nullptr;
        if (id) OnCommand(id);
    } else if (mouseMessage == kTrayDoubleClick) {
        RestoreFromTray();
    }
}

void MainWindow::RestoreFromTray() {
    // showNormal brings the window back from hidden or minimized; the tray icon is removed while
    // the window shows, and raise and activateWindow bring it to the front.
    showNormal();
    ShowTrayIcon(false);
    raise();
    activateWindow();
}

void MainWindow::ShowTrayIcon(bool show) {
    // The icon is created only when absent and deleted only when present, so repeated calls with
    // the same value do nothing. Without a system tray, a show request is dropped and trayIcon
    // stays null.
    if (show && !trayIcon) {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
        trayIcon = new QSystemTrayIcon(AppIcon(), this);
        trayIcon->setObjectName(QStringLiteral("TrayIcon"));
        // The tooltip is copied from the title once, when the icon is created.
        trayIcon->setToolTip(windowTitle());
        // Trigger, Context and DoubleClick are mapped onto the tray mouse values; any other
        // activation reason is ignored.
        connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
            case QSystemTrayIcon::Trigger: OnTrayNotify(kTrayLeftDown); break;
            case QSystemTrayIcon::Context: OnTrayNotify(kTrayRightDown); break;
            case QSystemTrayIcon::DoubleClick: OnTrayNotify(kTrayDoubleClick); break;
            default: break;
            }
        });
        trayIcon->show();
    } else if (!show && trayIcon) {
        trayIcon->hide();
        delete trayIcon;
        trayIcon = nullptr;
    }
}

}  // namespace vl

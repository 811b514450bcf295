// The desktop layout's commands, menus and keys.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QListWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "desktop/qt/desktop_window.h"
#include "engine/player_engine.h"
#include "lyrics/lyrics_commands.h"
#include "lyrics/lyrics_settings.h"
#include "settings/player_settings.h"
#include "ui/commands.h"
#include "ui/play_order.h"
#include "ui/playlist.h"

namespace vl {

namespace {

// Each submenu row pairs a command id with its menu text. Both sort ids reach CmdSort, which
// receives the id itself to choose the order.
constexpr MenuEntry kSortItems[] = {{IDM_SORT_BY_NAME, "By File Name"}, {IDM_SORT_BY_PATH, "By File Path"}};
// Commands() checks the three fixed choices when settings->repeat is 0, 1 or 2, in that order.
// IDM_REPEAT runs CmdRepeat and has no check of its own.
constexpr MenuEntry kRepeatItems[] = {{IDM_REPEAT_NONE, "Off"}, {IDM_REPEAT_ALL, "All Songs"},
                                      {IDM_REPEAT_ONE, "This Song"}, {0}, {IDM_REPEAT, "Next Choice"}};
// Neither layout id carries text here. Commands() checks the one equal to the lyrics settings'
// layout and passes it to ChooseLayout.
constexpr MenuEntry kLayoutItems[] = {{IDM_LAYOUT_DESKTOP}, {IDM_LAYOUT_HANDHELD}};
// In Commands() these ids set showMode 0 to 4 in this order. The Next Arrangement row sets the
// mode that NextShowMode returns for the current one.
constexpr MenuEntry kShowItems[] = {
    {IDM_SHOW_PLAYLIST, "Playlist"},
    {IDM_SHOW_PLAYLIST_LYRICS, "Playlist and Lyrics"},
    {IDM_SHOW_LYRICS, "Lyrics"},
    {IDM_SHOW_LYRICS_COMPARISON, "Lyrics and Second Text"},
    {IDM_SHOW_ALL, "Playlist, Lyrics and Second Text"},
    {0},
    {IDM_LYRICS_MODE, "Next Arrangement"}};
// Each row writes sentenceMode 0, 1 or 2 directly into the lyrics settings and is checked while
// that value holds.
constexpr MenuEntry kLineItems[] = {{IDM_ONE_SENTENCE, "One Line"},
                                    {IDM_SCROLL_SENTENCE, "Scrolling Lines"},
                                    {IDM_MULTI_SENTENCE, "Lines from the Current One"}};

// There is one array per top-level menu. DesktopMenus takes each count from std::size, so adding
// an entry here needs no count changed elsewhere.
constexpr MenuEntry kFileMenu[] = {{IDM_OPEN_FILE, "&Open Files..."},
                                   {IDM_OPEN_FOLDER},
                                   {IDM_OPEN_URL, "Open &Location..."},
                                   {IDM_ADD_FILE, "&Add Files..."},
                                   {0},
                                   {IDM_SAVE_PLAYLIST, "&Save Playlist..."},
                                   {IDM_MODIFY_PLAYLIST, "Playlist &Window..."},
                                   {0},
                                   {IDM_EXIT, "&Quit"}};
constexpr MenuEntry kEditMenu[] = {{IDM_UNDO},
                                   {IDM_REDO},
                                   {0},
                                   {IDM_COPY},
                                   {IDM_PASTE},
                                   {IDM_SELECT_ALL},
                                   {IDM_FIND},
                                   {0},
                                   {IDM_MOVE_SELECTED_UP, "Move &Up"},
                                   {IDM_MOVE_SELECTED_DOWN, "Move &Down"},
                                   {IDM_DELETE_SELECTED, "&Remove"},
                                   {IDM_DELETE_ALL, "Remove A&ll"},
                                   SubMenu("S&ort", kSortItems),
                                   {0},
                                   {IDM_OPTIONS, "&Preferences..."}};
// SubMenu nests the arrays defined above. Those arrays must come before the menus that name them,
// as they do here.
constexpr MenuEntry kViewMenu[] = {SubMenu("&Show", kShowItems),
                                   SubMenu("Lyric &Lines", kLineItems),
                                   {0},
                                   {IDM_TEXT_BIGGER},
                                   {IDM_TEXT_SMALLER},
                                   {IDM_TEXT_NORMAL},
                                   {0},
                                   {IDM_SHOW_ART},
                                   {IDM_LYRICS_BELOW},
                                   {IDM_DESKTOP_LYRICS, "&Desktop Lyrics"},
                                   {IDM_TOP_MOST, "Always on &Top"},
                                   {IDM_CLOSE_TO_TRAY},
                                   {0},
                                   {IDM_SHOW_MESSAGES},
                                   {0},
                                   SubMenu("La&yout", kLayoutItems)};
constexpr MenuEntry kPlaybackMenu[] = {{IDM_PLAY_PAUSE, "&Play/Pause"},
                                       {IDM_STOP, "&Stop"},
                                       {IDM_PREVIOUS, "Pre&vious"},
                                       {IDM_NEXT, "&Next"},
                                       {IDM_PLAY_SELECTED, "Play Se&lected"},
                                       {IDM_PLAY_STOP, "Play Selected or Stop"},
                                       {0},
                                       {IDM_REWIND, "&Rewind"},
                                       {IDM_FORWARD, "&Fast Forward"},
                                       {IDM_MARK, "&A-B Repeat"},
                                       {0},
                                       SubMenu("R&epeat", kRepeatItems),
                                       {IDM_SHUFFLE, "S&huffle"},
                                       {0},
                                       {IDM_VOLUME_UP, "Volume &Up"},
                                       {IDM_VOLUME_DOWN, "Volume &Down"},
                                       {0},
                                       {IDM_SLEEP_TIMER, "Sleep &Timer..."}};
// The 0.1 s rows also have Alt+Left and Alt+Right in DesktopKeys, and the 0.5 s rows have no key
// there. In Commands(), "earlier" is a negative shift passed to ShiftSongLyrics.
constexpr MenuEntry kLyricsMenu[] = {{IDM_DOWNLOAD_LYRICS, "&Download Lyrics..."},
                                     {IDM_DOWNLOAD_ALL_LYRICS, "Download Lyrics for &All..."},
                                     {IDM_EDIT_LYRICS, "&Edit Lyrics..."},
                                     {IDM_SHARE_LYRICS, "&Share Lyrics..."},
                                     {IDM_WRITE_LYRICS_TAGS, "&Write Lyrics into the Song"},
                                     {0},
                                     {IDM_LYRICS_EARLIER, "Show Lyrics 0.1 s &Earlier"},
                                     {IDM_LYRICS_LATER, "Show Lyrics 0.1 s &Later"},
                                     {IDM_LYRICS_FORWARD, "Show Lyrics 0.5 s Earlier"},
                                     {IDM_LYRICS_BACKWARD, "Show Lyrics 0.5 s Later"},
                                     {IDM_SAVE_OFFSET, "Save &Offset"},
                                     {IDM_APPLY_OFFSET, "&Apply Offset to the Times"}};
constexpr MenuEntry kToolsMenu[] = {{IDM_EFFECTS, "&Effects..."}};
constexpr MenuEntry kHelpMenu[] = {{IDM_SHOW_KEYS}, {0}, {IDM_ABOUT, "&About Versolune"}};


// These are shorthands for DesktopKeys. TranslateAccelerator compares the masks for equality, so
// kCtrl matches Ctrl alone and never Ctrl with Shift.
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

}  // namespace

// Built once on the first call as a function-local static and returned by reference, so every
// caller sees the same unchanging list in menu-bar order.
const std::vector<DesktopMenu>& DesktopMenus() {
    static const std::vector<DesktopMenu> menus = {
        {"&File", kFileMenu, int(std::size(kFileMenu))},
        {"&Edit", kEditMenu, int(std::size(kEditMenu))},
        {"&View", kViewMenu, int(std::size(kViewMenu))},
        {"&Playback", kPlaybackMenu, int(std::size(kPlaybackMenu))},
        {"&Lyrics", kLyricsMenu, int(std::size(kLyricsMenu))},
        {"&Tools", kToolsMenu, int(std::size(kToolsMenu))},
        {"&Help", kHelpMenu, int(std::size(kHelpMenu))},
    };
    return menus;
}

// The desktop's standard keys first; then the handheld layout's Ctrl keys that collide with
// none of them, with their old meaning. Space, the arrows and the media keys are the command
// rows' own desktop keys in both layouts.
const std::vector<DesktopLayoutKey>& DesktopKeys() {
    // Order matters in two places. TranslateAccelerator runs the first exact match, and
    // CmdShowKeys lists one dialog row per entry, so Text Bigger shows twice, once as Ctrl with
    // Plus and once as Ctrl with Equal.
    static const std::vector<DesktopLayoutKey> keys = {
        {IDM_OPEN_FILE, Qt::Key_O, kCtrl},
        {IDM_OPEN_FOLDER, Qt::Key_O, kCtrlShift},
        {IDM_OPEN_URL, Qt::Key_L, kCtrl},
        {IDM_SAVE_PLAYLIST, Qt::Key_S, kCtrl},
        {IDM_SELECT_ALL, Qt::Key_A, kCtrl},
        {IDM_UNDO, Qt::Key_Z, kCtrl},
        {IDM_REDO, Qt::Key_Z, kCtrlShift},
        {IDM_COPY, Qt::Key_C, kCtrl},
        {IDM_PASTE, Qt::Key_V, kCtrl},
        {IDM_FIND, Qt::Key_F, kCtrl},
        {IDM_DELETE_SELECTED, Qt::Key_Delete, kNone},
        {IDM_EXIT, Qt::Key_Q, kCtrl},
        {IDM_OPTIONS, Qt::Key_Comma, kCtrl},
        {IDM_SHOW_KEYS, Qt::Key_F1, kNone},
        {IDM_TEXT_BIGGER, Qt::Key_Plus, kCtrl},
        {IDM_TEXT_BIGGER, Qt::Key_Equal, kCtrl},
        {IDM_TEXT_SMALLER, Qt::Key_Minus, kCtrl},
        {IDM_TEXT_NORMAL, Qt::Key_0, kCtrl},
        {IDM_PLAY_SELECTED, Qt::Key_Return, kNone},
        {IDM_STOP, Qt::Key_X, kCtrl},
        {IDM_NEXT, Qt::Key_N, kCtrl},
        {IDM_FORWARD, Qt::Key_B, kCtrl},
        {IDM_REPEAT, Qt::Key_R, kCtrl},
        {IDM_SHUFFLE, Qt::Key_H, kCtrl},
        {IDM_EFFECTS, Qt::Key_E, kCtrl},
        {IDM_VOLUME_UP, Qt::Key_Y, kCtrl},
        {IDM_VOLUME_DOWN, Qt::Key_T, kCtrl},
        {IDM_DESKTOP_LYRICS, Qt::Key_D, kCtrl},
        {IDM_LYRICS_MODE, Qt::Key_M, kCtrl},
        {IDM_LYRICS_EARLIER, Qt::Key_Left, kAlt},
        {IDM_LYRICS_LATER, Qt::Key_Right, kAlt},
    };
    return keys;
}

const CommandTable<DesktopWindow>& DesktopWindow::Commands() {
    using W = DesktopWindow;
    using D = DesktopKey;
    // Each row holds an id, its text, the action to run, an optional check (1 checked, 0 not), two
    // fields left empty, then the keys DesktopKeyCommand looks up for TranslateDesktopKey.
    // kUnlessPlaying and kWhilePlaying tie MediaPlay and MediaPause to whether the engine is
    // playing, while Space and the toggle key always play or pause.
    static const CommandTable<DesktopWindow> table = {
        // ---- playing: the transport bar, the tray, the media-player interface and the keys ----
        {IDM_PLAY_PAUSE, "Play/Pause", [](W& w) { w.CmdPlayPause(); }, nullptr, {}, {},
         {D{Qt::Key_Space}, D{Qt::Key_MediaTogglePlayPause}, D{Qt::Key_MediaPlay, D::kUnlessPlaying},
          D{Qt::Key_MediaPause, D::kWhilePlaying}}},
        {IDM_STOP, "Stop", [](W& w) { w.CmdStop(); }, nullptr, {}, {}, {D{Qt::Key_MediaStop}}},
        {IDM_PREVIOUS, "Previous", [](W& w) { w.CmdPrevious(); }, nullptr, {}, {}, {D{Qt::Key_MediaPrevious}}},
        {IDM_NEXT, "Next", [](W& w) { w.CmdNext(); }, nullptr, {}, {}, {D{Qt::Key_MediaNext}}},
        {IDM_REWIND, "Rew", [](W& w) { w.CmdRewind(); }, nullptr, {}, {}, {D{Qt::Key_Left}}},
        {IDM_FORWARD, "FF", [](W& w) { w.CmdForward(); }, nullptr, {}, {}, {D{Qt::Key_Right}}},
        {IDM_PLAY_SELECTED, "Play", [](W& w) { w.CmdPlaySelected(); }},
        {IDM_PLAY_STOP, "Play/Stop", [](W& w) { w.CmdPlayStop(); }},
        {IDM_MARK, "Mark", [](W& w) { w.CmdMark(); }},
        {IDM_REPEAT, "Repeat", [](W& w) { w.CmdRepeat(); }},
        {IDM_REPEAT_NONE, "Repeat None", [](W& w) { w.CmdSetRepeat(RepeatMode::kNone); },
         [](const W& w) { return w.settings->repeat == 0 ? 1 : 0; }},
        {IDM_REPEAT_ALL, "Repeat All", [](W& w) { w.CmdSetRepeat(RepeatMode::kAll); },
         [](const W& w) { return w.settings->repeat == 1 ? 1 : 0; }},
        {IDM_REPEAT_ONE, "Repeat One", [](W& w) { w.CmdSetRepeat(RepeatMode::kOne); },
         [](const W& w) { return w.settings->repeat == 2 ? 1 : 0; }},
        {IDM_SHUFFLE, "Shuffle",
         [](W& w) {
             w.CmdShuffle();
             // Runs after CmdShuffle, once the shuffle setting has already changed.
             w.InvalidatePlayOptions();
         },
         [](const W& w) { return w.settings->shuffle != 0 ? 1 : 0; }},
        {IDM_VOLUME_UP, "Volume up", [](W& w) { w.CmdVolumeUp(); }},
        {IDM_VOLUME_DOWN, "Volume down", [](W& w) { w.CmdVolumeDown(); }},
        {IDM_SLEEP_TIMER, "Sleep timer...", [](W& w) { w.CmdSleepTimer(); }},
        // ---- the list ----
        {IDM_OPEN_FILE, "Open File", [](W& w) { w.CmdOpenFile(); }},
        {IDM_OPEN_FOLDER, "Open &Folder...", [](W& w) { w.CmdOpenFolder(); }},
        {IDM_OPEN_URL, "Open URL", [](W& w) { w.CmdOpenUrl(); }},
        {IDM_ADD_FILE, "Add File", [](W& w) { w.CmdAddFile(); }},
        {IDM_SAVE_PLAYLIST, "Save Playlist", [](W& w) { w.CmdSavePlaylist(); }},
        {IDM_MODIFY_PLAYLIST, "Modify Playlist", [](W& w) { w.CmdModifyPlaylist(); }},
        {IDM_SELECT_ALL, "Select &All", [](W& w) { w.CmdSelectAll(); }},
        {IDM_UNDO, "&Undo", [](W& w) { w.CmdUndo(); }},
        {IDM_REDO, "&Redo", [](W& w) { w.CmdRedo(); }},
        {IDM_COPY, "&Copy", [](W& w) { w.CmdCopy(); }},
        {IDM_PASTE, "&Paste", [](W& w) { w.CmdPaste(); }},
        // The handheld's F key finds nothing; here it is the filter field's.
        {IDM_FIND, "&Find...", [](W& w) { w.CmdFind(); }},
        {IDM_MOVE_SELECTED_UP, "Up", [](W& w) { w.CmdMoveSelectedUp(); }},
        {IDM_MOVE_SELECTED_DOWN, "Down", [](W& w) { w.CmdMoveSelectedDown(); }},
        {IDM_DELETE_SELECTED, "Delete", [](W& w) { w.CmdDeleteSelected(); }},
        {IDM_DELETE_ALL, "Delete All", [](W& w) { w.CmdDeleteAll(); }},
        {IDM_SORT_BY_NAME, "By File name", [](W& w) { w.CmdSort(IDM_SORT_BY_NAME); }},
        {IDM_SORT_BY_PATH, "By File path", [](W& w) { w.CmdSort(IDM_SORT_BY_PATH); }},
        // ---- the view ----
        {IDM_SHOW_PLAYLIST, "Show Playlist", [](W& w) { w.SetShowMode(0); },
         [](const W& w) { return w.GetLyricsSettings()->showMode == 0 ? 1 : 0; }},
        {IDM_SHOW_PLAYLIST_LYRICS, "Show Playlist and Lyrics", [](W& w) { w.SetShowMode(1); },
         [](const W& w) { return w.GetLyricsSettings()->showMode == 1 ? 1 : 0; }},
        {IDM_SHOW_LYRICS, "Show Lyrics", [](W& w) { w.SetShowMode(2); },
         [](const W& w) { return w.GetLyricsSettings()->showMode == 2 ? 1 : 0; }},
        {IDM_SHOW_LYRICS_COMPARISON, "Show Lyrics and Comparison", [](W& w) { w.SetShowMode(3); },
         [](const W& w) { return w.GetLyricsSettings()->showMode == 3 ? 1 : 0; }},
        {IDM_SHOW_ALL, "All", [](W& w) { w.SetShowMode(4); },
         [](const W& w) { return w.GetLyricsSettings()->showMode == 4 ? 1 : 0; }},
        {IDM_LYRICS_MODE, "Lyrics Mode",
         [](W& w) {
             w.SetShowMode(NextShowMode(w.GetLyricsSettings()->showMode));
             // Runs after SetShowMode, once showMode holds the new arrangement.
             w.ShowModeNotice();
         }},
        {IDM_ONE_SENTENCE, "One Sentence", [](W& w) { w.GetLyricsSettings()->sentenceMode = 0; },
         [](const W& w) { return w.GetLyricsSettings()->sentenceMode == 0 ? 1 : 0; }},
        {IDM_SCROLL_SENTENCE, "Scroll Sentence", [](W& w) { w.GetLyricsSettings()->sentenceMode = 1; },
         [](const W& w) { return w.GetLyricsSettings()->sentenceMode == 1 ? 1 : 0; }},
        {IDM_MULTI_SENTENCE, "Multi-Sentence", [](W& w) { w.GetLyricsSettings()->sentenceMode = 2; },
         [](const W& w) { return w.GetLyricsSettings()->sentenceMode == 2 ? 1 : 0; }},
        {IDM_TEXT_BIGGER, "&Bigger Lyrics", [](W& w) { w.SetLyricsPointSize(w.LyricsPointSize() + 1); }},
        {IDM_TEXT_SMALLER, "S&maller Lyrics", [](W& w) { w.SetLyricsPointSize(w.LyricsPointSize() - 1); }},
        {IDM_TEXT_NORMAL, "&Normal Lyrics Size", [](W& w) { w.SetLyricsPointSize(0); }},
        {IDM_SHOW_ART, "Album &Art", [](W& w) { w.CmdShowArt(); }, [](const W& w) { return w.ArtShown() ? 1 : 0; }},
        {IDM_LYRICS_BELOW, "Lyrics &Below the List", [](W& w) { w.CmdLyricsBelow(); },
         [](const W& w) { return w.LyricsBelow() ? 1 : 0; }},
        {IDM_DESKTOP_LYRICS, "Desktop Lyrics", [](W& w) { w.ShowDesktopLyrics(!w.lyricsSide.DesktopLyricsShown()); },
         [](const W& w) { return w.lyricsSide.DesktopLyricsShown() ? 1 : 0; }},
        {IDM_TOP_MOST, "Always on top", [](W& w) { w.CmdTopMost(); },
         [](const W& w) { return w.settings->windowTopMost != 0 ? 1 : 0; }},
        {IDM_CLOSE_TO_TRAY, "&Close to Tray", [](W& w) { w.CmdCloseToTray(); },
         [](const W& w) { return w.ClosesToTray() ? 1 : 0; }},
        {IDM_SHOW_MESSAGES, "&Messages...", [](W& w) { w.CmdShowMessages(); }},
        {IDM_LAYOUT_DESKTOP, "Desktop", [](W& w) { w.ChooseLayout(kDesktopLayout); },
         [](const W& w) { return w.GetLyricsSettings()->layout == kDesktopLayout ? 1 : 0; }},
        {IDM_LAYOUT_HANDHELD, "Handheld", [](W& w) { w.ChooseLayout(kHandheldLayout); },
         [](const W& w) { return w.GetLyricsSettings()->layout == kHandheldLayout ? 1 : 0; }},
        // ---- the lyrics ----
        {IDM_DOWNLOAD_LYRICS, "Download Lyrics...", [](W& w) { w.CmdDownloadLyrics(); }},
        {IDM_DOWNLOAD_ALL_LYRICS, "Download Lyrics for All...", [](W& w) { w.CmdDownloadAllLyrics(); }},
        {IDM_EDIT_LYRICS, "Edit Lyrics...", [](W& w) { w.lyricsSide.EditLyrics(); }},
        {IDM_SHARE_LYRICS, "Share Lyrics...", [](W& w) { w.CmdShareLyrics(); }},
        {IDM_WRITE_LYRICS_TAGS, "Write Lyrics into the Song", [](W& w) { w.CmdWriteLyricsIntoSong(); }},
        {IDM_LYRICS_EARLIER, "Forward 0.1s", [](W& w) { w.ShiftSongLyrics(-0.1); }},
        {IDM_LYRICS_LATER, "Backward 0.1s", [](W& w) { w.ShiftSongLyrics(0.1); }},
        {IDM_LYRICS_FORWARD, "Forward 0.5s", [](W& w) { w.ShiftSongLyrics(-0.5); }},
        {IDM_LYRICS_BACKWARD, "Backward 0.5s", [](W& w) { w.ShiftSongLyrics(0.5); }},
        {IDM_SAVE_OFFSET, "Save Offset", [](W& w) { w.CmdKeepOffset(false); }},
        {IDM_APPLY_OFFSET, "Apply Offset to Times", [](W& w) { w.CmdKeepOffset(true); }},
        // ---- tools, help, quit ----
        {IDM_EFFECTS, "Effects", [](W& w) { w.CmdEffects(); }},
        {IDM_OPTIONS, "Options...", [](W& w) { w.CmdOptions(); }},
        {IDM_SHOW_KEYS, "&Keyboard Shortcuts", [](W& w) { w.CmdShowKeys(); }},
        {IDM_ABOUT, "About...", [](W& w) { w.actions.About(); }},
        {IDM_EXIT, "&Quit", [](W& w) { w.CmdQuit(); }},
    };
    return table;
}

// Looks the id up in Commands(). An id with no row gives nullptr, which StepName turns into an
// empty name.
const char* DesktopWindow::CommandText(int id) {
    const CommandRow<DesktopWindow>* row = FindCommand(Commands(), id);
    return row ? row->text : nullptr;
}

// An id with no row and a row without a check function both give kNotCheckable. Otherwise the
// row's check returns 1 or 0 for this window.
int DesktopWindow::CommandState(int id) const {
    const CommandRow<DesktopWindow>* row = FindCommand(Commands(), id);
    return row && row->checked ? row->checked(*this) : kNotCheckable;
}

namespace {

// The commands that edit the list: each is one step of its history, named after it.
constexpr int kListEdits[] = {IDM_DELETE_SELECTED, IDM_DELETE_ALL,  IDM_MOVE_SELECTED_UP, IDM_MOVE_SELECTED_DOWN,
                              IDM_SORT_BY_NAME,    IDM_SORT_BY_PATH, IDM_ADD_FILE,         IDM_OPEN_FILE,
                              IDM_OPEN_FOLDER,     IDM_OPEN_URL};

// "&Open Files..." -> "Open Files"
std::wstring StepName(const char* text) {
    // Drops every '&' and one trailing "...". For example, the table's "Open &Folder..." becomes
    // "Open Folder", and a null text yields an empty name.
    QString name = QString::fromUtf8(text ? text : "").remove(QLatin1Char('&'));
    if (name.endsWith(QStringLiteral("..."))) name.chop(3);
    return name.toStdWString();
}

}  // namespace

// Runs one command by id for menus, keys and other callers, and always returns 0. List edits are
// wrapped in BeginBatch and EndBatch, and the history is given the step's name just before the
// command runs, so each edit becomes one named step of the history.
int DesktopWindow::OnCommand(int id) {
    // A message stays until the next command.
    if (statusLine && id != IDM_SHOW_MESSAGES) ShowStatusText(QString());
    // History may be null. Every use below checks it, while the batch calls go ahead regardless.
    PlaylistHistory* history = playlist.History();
    // A linear search of the ten list edits. Any other id runs with no batch and no step name.
    const bool edit = std::find(std::begin(kListEdits), std::end(kListEdits), id) != std::end(kListEdits);
    if (edit) {
        playlist.BeginBatch();
        // Named before the command runs, so the step it records takes this name; Delete All, for
        // example, gives "Delete All".
        if (history) history->NameNextEdit(StepName(CommandText(id)));
    }
    // A command of the handheld's device alone (hold, the screen's power) is none of this window's.
    if (const CommandRow<DesktopWindow>* row = FindCommand(Commands(), id)) {
        // Activity is noted before the command runs, so it is recorded even when the command opens
        // a modal dialog.
        NoteActivity();
        row->run(*this);
    }
    if (edit) {
        // EndBatch sits outside the lookup, like BeginBatch, so the pair is always balanced even
        // for an id missing from the table.
        playlist.EndBatch();
        // A command that changed nothing (a dialog cancelled) names no later step.
        if (history) history->NameNextEdit(std::wstring());
    }
    return 0;
}

// Handles bare keys only. With Ctrl, Alt, Meta or Shift held it returns false at once, so Alt+Left
// is not taken as the bare Left that rewinds and stays free for its DesktopKeys entry.
bool DesktopWindow::TranslateDesktopKey(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier)) return false;
    // Whether the engine is playing chooses between the MediaPlay and MediaPause rows. A positive
    // result runs that command. A negative one still returns true, claiming the key with nothing
    // run. Zero means the key is not a desktop key.
    const int command = DesktopKeyCommand(Commands(), key, engine->GetState() == kPlaying);
    if (command > 0) OnCommand(command);
    return command != 0;
}

// Converts DesktopKeys into Accelerator records once and caches them in the member. Each record
// takes the key, the Ctrl flag, the command, then the Shift and Alt flags; Meta is not carried
// over.
const std::vector<Accelerator>& DesktopWindow::GetAccelerators() {
    if (accelerators.empty())
        for (const DesktopLayoutKey& k : DesktopKeys())
            accelerators.push_back(Accelerator{k.key, (k.modifiers & Qt::ControlModifier) != 0, k.command,
                                               (k.modifiers & Qt::ShiftModifier) != 0,
                                               (k.modifiers & Qt::AltModifier) != 0});
    return accelerators;
}

// Matches Ctrl, Alt and Shift combinations against DesktopKeys exactly. It runs the first match
// through OnCommand and returns true, and returns false when nothing matches.
bool DesktopWindow::TranslateAccelerator(int key, Qt::KeyboardModifiers modifiers) {
    // Ctrl and "+" is Ctrl+Shift on keyboards where "+" is a shifted key.
    if (key == Qt::Key_Plus) modifiers &= ~Qt::ShiftModifier;
    // The keypad's Enter is treated as Return, so it plays the selection like the main Return key.
    if (key == Qt::Key_Enter) key = Qt::Key_Return;
    // The modifiers must be exactly the key's.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    for (const DesktopLayoutKey& k : DesktopKeys()) {
        if (k.key != key || k.modifiers != held) continue;
        OnCommand(k.command);
        return true;
    }
    return false;
}

// Selects everything in the table when there is one, otherwise in the list view. With neither,
// nothing happens.
void DesktopWindow::CmdSelectAll() {
    if (table) table->selectAll();
    else if (listView) listView->selectAll();
}

// Builds a modal dialog listing every DesktopKeys entry, with its native key text beside the
// command's table text, cleaned the way StepName cleans it. exec blocks until Close or Escape
// rejects the dialog.
void DesktopWindow::CmdShowKeys() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    auto* column = new QVBoxLayout(&dialog);
    // Each widget gets the dialog as its parent, so it goes with the dialog when the dialog leaves
    // scope. This local table hides the window's own table member inside the function.
    auto* table = new QTableWidget(static_cast<int>(DesktopKeys().size()), 2, &dialog);
    table->setObjectName(QStringLiteral("keys"));
    table->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Command")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int row = 0;
    for (const DesktopLayoutKey& k : DesktopKeys()) {
        // NativeText gives the platform's own spelling of the combination, so the same entry may
        // read differently on each system.
        const QString key = QKeySequence(QKeyCombination(k.modifiers, Qt::Key(k.key))).toString(QKeySequence::NativeText);
        QString text = QString::fromUtf8(CommandText(k.command)).remove(QLatin1Char('&'));
        if (text.endsWith(QStringLiteral("..."))) text.chop(3);
        table->setItem(row, 0, new QTableWidgetItem(key));
        table->setItem(row, 1, new QTableWidgetItem(text));
        ++row;
    }
    // Columns are first sized to their contents; then the last one stretches, so the Command
    // column takes any width left over.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog.resize(420, 520);
    dialog.exec();
}

}  // namespace vl

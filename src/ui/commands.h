#pragma once
// Command ids of the windows: menu items, accelerators, toolbar and window buttons, hardware
// buttons and the media-player interface all send these to the window's OnCommand. The
// windows' command tables (MainWindow::Commands, LyricsWindow::Commands) say what each does.
namespace vl {

enum CommandId : int {
    IDM_SHOW_MENU = 104,
    IDM_VOLUME_UP = 122,
    IDM_VOLUME_DOWN = 124,
    IDM_SAVE_PLAYLIST = 40001,
    IDM_ADD_FILE = 40002,
    IDM_ABOUT = 40003,
    IDM_EXIT = 40004,
    IDM_FIND = 40008,  // the F key of the player window, which does nothing
    IDM_EFFECTS = 40009,
    IDM_OPTIONS = 40010,
    IDM_OPEN_URL = 40011,
    IDM_MODIFY_PLAYLIST = 40015,
    IDM_REPEAT = 40016,
    IDM_SHUFFLE = 40017,
    IDM_OPEN_FILE = 40018,
    IDM_TOP_MOST = 40020,
    IDM_PLAY_PAUSE = 40027,
    IDM_SHOW_HIDE = 40034,
    IDM_STOP = 40036,
    IDM_PREVIOUS = 40037,
    IDM_NEXT = 40038,
    IDM_REPEAT_NONE = 40054,
    IDM_REPEAT_ALL = 40055,
    IDM_REPEAT_ONE = 40056,
    IDM_SORT_BY_NAME = 40072,
    IDM_SLEEP_TIMER = 40073,
    IDM_REWIND = 40074,
    IDM_FORWARD = 40075,
    IDM_DOWNLOAD_LYRICS = 40109,
    IDM_SORT_BY_PATH = 40111,
    // Playlist lists (the playlist dialog and the lyrics window's list): on the selected rows.
    IDM_SAVE_LIST = 40044,
    IDM_DELETE_SELECTED = 40051,
    IDM_MOVE_SELECTED_DOWN = 40052,
    IDM_MOVE_SELECTED_UP = 40053,
    IDM_DELETE_ALL = 40063,
    IDM_PLAY_SELECTED = 40069,
    IDM_MULTI_SELECT = 32807,
    // The lyrics window's own (menus, toolbar, buttons).
    IDM_DISPLAY_OFF = 100,
    IDM_LYRICS_MODE = 40019,
    IDM_SHOW_PLAYLIST = 40077,
    IDM_SHOW_LYRICS = 40078,
    IDM_LYRICS_MODE_MENU = 40079,
    IDM_HOLD = 40092,
    IDM_HOLD_DISPLAY = 40096,
    IDM_SHOW_LYRICS_COMPARISON = 40097,
    IDM_PLAY_STOP = 40098,
    IDM_SHOW_PLAYLIST_LYRICS = 40101,
    IDM_SHOW_ALL = 40104,
    IDM_ONE_SENTENCE = 40106,
    IDM_SCROLL_SENTENCE = 40108,
    IDM_MULTI_SENTENCE = 40110,
    IDM_MARK = 40112,
    IDM_LYRICS_FORWARD = 40126,
    IDM_LYRICS_BACKWARD = 40127,
    IDM_EDIT_LYRICS = 40128,        // the sync editor
    IDM_SAVE_OFFSET = 40129,        // the shown offset written as [offset:] into the lyric file
    IDM_APPLY_OFFSET = 40130,       // the shown offset moved into the file's time tags
    IDM_SHARE_LYRICS = 40131,       // the lyrics sent to the user's lyrics service
    IDM_WRITE_LYRICS_TAGS = 40132,  // the shown lyric file written into the song's own tags
    IDM_LYRICS_EARLIER = 40133,     // the song's lyrics 0.1 s earlier
    IDM_LYRICS_LATER = 40134,       // the song's lyrics 0.1 s later
    IDM_DOWNLOAD_ALL_LYRICS = 40135,  // lyrics looked up for every entry of a list that has none
    IDM_DESKTOP_LYRICS = 40140,     // the floating line over the desktop, on or off
    // Which layout the next start opens.
    IDM_LAYOUT_DESKTOP = 40150,
    IDM_LAYOUT_HANDHELD = 40151,
    // The desktop layout's own.
    IDM_OPEN_FOLDER = 40160,
    IDM_SELECT_ALL = 40161,
    IDM_TEXT_BIGGER = 40162,
    IDM_TEXT_SMALLER = 40163,
    IDM_TEXT_NORMAL = 40164,
    IDM_SHOW_KEYS = 40165,
    // The desktop layout's list edits, art and tray.
    IDM_UNDO = 40180,
    IDM_REDO = 40181,
    IDM_COPY = 40182,
    IDM_PASTE = 40183,
    IDM_SHOW_ART = 40184,        // the large cover view, on or off
    IDM_CLOSE_TO_TRAY = 40185,   // closing the window leaves the player in the tray
    IDM_LYRICS_BELOW = 40186,    // the lyrics under the list instead of beside it
    // The desktop layout's list of the session's messages.
    IDM_SHOW_MESSAGES = 40190,
    // The shell's OK button.
    IDM_SHELL_OK = 1,
};

// The message a second start sends its command line with, and the record's marker.
constexpr unsigned WM_COPYDATA = 74;
constexpr unsigned long kCommandLineData = 563;

}  // namespace vl

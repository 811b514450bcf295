#pragma once
// What the services beside the window ask of it, whichever layout it is: the application that
// makes, starts and closes it, the desktop's media-player interface, a second start's hand-over,
// the pictures of the dialogs and the lyric dialogs. Playing goes through its PlayerFace side;
// what they only read (the engine, the playlist, the settings, the lyrics) is the core's.
//
// Threads: the window's thread only.
#include <functional>
#include <string>

#include "lyrics/lyrics_model.h"
#include "ui/qt/player_core.h"

class QWidget;

namespace vl {

class PlayerWindow : public PlayerFace {
public:
    // The application owns the window through this.
    virtual ~PlayerWindow() = default;

    // ---- its life, as the application drives it ----
    // commandLine: the start's arguments in the hand-over form; keepPosition 0 asks for the
    // saved position. False when no window could be made.
    virtual bool Create(const std::wstring& commandLine, int keepPosition) = 0;
    // Nobody sits at the run (a screenshot, a script): what a close cannot save is told on
    // stderr only, without a message box waiting for an answer.
    virtual void SetUnattended(bool on) = 0;
    // Saves and closes, as the window's close does.
    virtual void OnClose() = 0;
    // What a close saves (the resume point, the default playlist, the settings), without closing.
    virtual void SaveState() = 0;

    // What the window plays through.
    virtual PlayerCore& Core() = 0;
    // The window itself: the owner of dialogs; shown, raised and closed from outside.
    virtual QWidget* GetHandle() = 0;
    // Runs a command of the window's command table; always returns 0.
    virtual int OnCommand(int id) = 0;
    // The check mark of a command's menu item: kNotCheckable, 1 or 0.
    virtual int CommandState(int id) const = 0;
    // The command-line record a second start hands over: dwData must be 563.
    virtual void OnCopyData(unsigned long dwData, const std::string& bytes) = 0;
    virtual void SeekTo(int ms) = 0;
    // The volume was changed from outside the window: what shows it follows.
    virtual void ShowVolumeChange() = 0;
    // The lyrics search for the entry, where the window has one.
    virtual void ShowLyricsSearch(int index) = 0;

    // ---- the lyrics, as the program sets them up ----
    // How the lyrics search opens for an entry (the dialog is of a layer above the window's).
    virtual void SetLyricsSearch(std::function<void(int index)> open) = 0;
    // The desktop lyrics shown or hidden, where the window has them.
    virtual void ShowDesktopLyrics(bool show) = 0;
    // Each new current line, with the position it was found at, as the window's lyrics follow
    // the song (none: nothing reported).
    virtual void ReportLyricLines(std::function<void(int positionMs, const VisibleLine& line)> report) = 0;
};

}  // namespace vl

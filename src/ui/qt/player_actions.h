#pragma once
// The player's commands and its engine wiring as a piece a window holds: playing, stopping,
// moving through the list, seeking by steps, the order of play, the volume, the effects and
// options sheets, the sleep timer, keeping the window on top, opening an address, saving the
// list, the playlist dialog and the About box; the engine's posted notifications, handed to the
// window; the start (the command line's files, else the default playlist and its resume point),
// a second start's hand-over, and what a close saves. What a window shows of each is its own,
// asked through PlayerActionsHost.
//
// Threads: the window's thread only (the engine posts from its threads; see EngineMessages).
#include <cstdint>
#include <functional>
#include <string>

#include "ui/play_order.h"
#include "ui/qt/engine_messages.h"
#include "ui/qt/player_window.h"
#include "ui/qt/window_message.h"

class QWidget;

namespace vl {

class PlaylistDialog;
class PlaylistOwner;

// What the player's commands ask of the window that holds them, in the window's own terms: a
// layout keeps rows of the list, shows the order of play and may take options up in its face.
// Playing, stopping and opening go through its PlayerWindow side.
// The engine's notifications, on the window's thread, are its EngineListener answers.
class PlayerActionsHost : public PlayerWindow, public EngineListener {
public:
    // ---- the list, as the window keeps its rows ----
    virtual void ClearPlaylist() = 0;
    virtual bool AddEntry(const std::wstring& path, const std::wstring& title) = 0;
    virtual int AddFolder(const std::wstring& folder) = 0;
    virtual void LoadPlaylist(const std::wstring& path) = 0;
    // Files chosen in the window's file dialog replace the list (add: join it); false when
    // nothing came.
    virtual bool BrowseFiles(bool add) = 0;
    virtual void SavePlaylistAs(QWidget* owner) = 0;
    // What the playlist dialog asks of the window.
    virtual PlaylistOwner& ListOwner() = 0;

    // ---- what the window shows or keeps of a change ----
    // Repeat or shuffle changed.
    virtual void ShowPlayOptions() = 0;
    // The options just applied are taken up (the engine's part is PlayerActions::TakeOptions).
    virtual void ApplyOptions() = 0;
    // The settings into the store, the window's own with them (PlayerActions::SaveSettings).
    virtual void SaveSettings() = 0;
    // The sleep timer's switch-off step, after playback stopped and the device was released.
    virtual void PowerOff() = 0;
    // The sleep timer's tick (PlayerActions::SleepTick every 5 s) runs, or stops.
    virtual void RunSleepTimer(bool on) = 0;

protected:
    ~PlayerActionsHost() override = default;
};

class PlayerActions {
public:
    PlayerActions(PlayerCore& core, PlayerActionsHost& host);
    ~PlayerActions();
    PlayerActions(const PlayerActions&) = delete;
    PlayerActions& operator=(const PlayerActions&) = delete;

    // ---- start, hand-over, settings, close ----
    // The engine's notifications go to the host from now on.
    void ListenToEngine();
    // The engine's notify target (posts to the host on its thread).
    MessageSink* Sink() { return &sink; }
    // The start's command line (the hand-over form) replaces the list and plays; without one the
    // default playlist loads (when kept) with the resume point, and plays when asked to.
    void StartPlaylist(const std::wstring& commandLine);
    // A second start's command-line record (dwData kCommandLineData): its paths replace the list,
    // which plays.
    void TakeCopyData(unsigned long dwData, const std::string& bytes);
    // A folder, a playlist file, or one file or address, to the end of the list.
    void AddPath(const std::wstring& path);
    // The settings from the store and into it, the engine's and the wave volume with them.
    void LoadSettings();
    void SaveSettings();
    // The resume point, the default playlist and the settings (host's SaveSettings), kept.
    void SaveState();
    // The first half of a close: the resume point noted, the track closed, the device released,
    // the playlist dialog closed, and the default playlist saved.
    void BeginClose();
    // The second half: the settings saved and flushed; what could not be saved is told (stderr,
    // and a message box unless unattended).
    void FinishClose();
    // Everything the last close had to save was saved.
    bool AllSaved() const { return unsaved.empty(); }
    // Nobody sits at the run: what a close cannot save goes to stderr only.
    bool unattended = false;

    // ---- the engine's notifications (the window's answers call these for the engine part) ----
    // A stop takes the track's end (the next entry, or the end of the list); playing takes the
    // track's format.
    void TakeEngineState(int state, int detail);
    // A join is heard: true when it is the current entry now (the playlist dialog marks it); the
    // window then shows it and calls core.QueueNext().
    bool TakeTrack();
    // The engine stops; a stop notice already posted is not taken for the end of the track.
    void StopEngine();

    // ---- the player's commands ----
    void PlayPause();
    void Stop();
    void Previous();
    void Next();
    void Rewind();
    void Forward();
    // Repeat's next mode, and one mode.
    void CycleRepeat();
    void SetRepeat(RepeatMode mode);
    void ToggleShuffle();
    void VolumeUp();
    void VolumeDown();
    void Effects();
    void ToggleTopMost();
    // The window stays on top as "Window Top Most" says.
    void ApplyTopMost();
    // The option sheets, then the host takes the options up.
    void Options();
    // The engine's part of options just applied: the peak meter, the order of play.
    void TakeOptions();
    void SleepTimer();
    // Every 5 s while the sleep timer runs: at its end playback stops and the host switches off.
    void SleepTick();
    void OpenUrl();
    void OpenFiles();
    void AddFiles();
    void ModifyPlaylist();
    // The list to a playlist file chosen in a save dialog over the owner (null: the window).
    void SavePlaylistAs(QWidget* owner);
    void About();

    // ---- the playlist dialog ----
    // Owned; made by the first ModifyPlaylist.
    PlaylistDialog* playlistDialog = nullptr;
    // The open dialog rebuilds its rows after the list changed from outside it.
    void RefreshPlaylistDialog();
    // The open dialog marks the entry that plays.
    void MarkCurrent(int index);

    // A file-open or save dialog is showing.
    int dialogBusy = 0;
    // Called after the playlist's entries were added, removed or reordered (a face's rows).
    std::function<void()> onPlaylistChanged;

private:
    PlayerCore& core;
    PlayerActionsHost& host;
    EngineMessages messages;
    WindowMessageSink sink;
    // What the close could not save, one line each, with the reason; the program then ends
    // with status 1.
    std::string unsaved;
    void NoteUnsaved(const char* what, const std::wstring& path);  // after a failed save: errno
    void TellUnsaved();
};

}  // namespace vl

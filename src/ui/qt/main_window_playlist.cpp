// The window's side of the playlist: what it shows as entries open and play (the engine's side is
// PlayerCore's), the hand-over of a command line, and the file dialogs. The list itself is the
// Playlist model.
#include <QApplication>

#include "engine/playable_extensions.h"
#include "engine/player_engine.h"
#include "platform/files.h"
#include "platform/qt/wait_cursor.h"
#include "settings/player_settings.h"
#include "settings/qt/file_browser.h"
#include "settings/qt/playlist_dialog.h"
#include "ui/commands.h"
#include "ui/qt/main_window.h"

namespace vl {

// ---------------------------------------------------------------- forwarding to the model

int MainWindow::AddFolder(const std::wstring& folder) {
    // The busy cursor stays for the whole folder scan and is released when wait goes out of scope.
    WaitCursor wait;
    // Called before every add and load here, so the model works with the options as they are set
    // now.
    SyncPlaylistOptions();
    return playlist.AddFolder(folder);
}

bool MainWindow::AddEntry(const std::wstring& path, const std::wstring& title) {
    SyncPlaylistOptions();
    return playlist.AddEntry(path, title);
}

bool MainWindow::DeleteEntry(int index) { return playlist.DeleteEntry(index); }
bool MainWindow::MoveUp(int index) { return playlist.MoveUp(index); }
bool MainWindow::MoveDown(int index) { return playlist.MoveDown(index); }

void MainWindow::ClearPlaylist() {
    playlist.ClearPlaylist();
    // Repaints the window after the list is emptied.
    update();
}

void MainWindow::SortPlaylist(int key) {
    playlist.SortPlaylist(key);
    // Sorting moves entries, so the shown track number is marked stale.
    InvalidateTrackNumber();
}

int MainWindow::GetEntryCount() { return playlist.GetEntryCount(); }

int MainWindow::GetNextIndex(bool autoAdvance, bool noWrap) { return core.NextIndex(autoAdvance, noWrap); }
int MainWindow::GetPreviousIndex() { return core.PreviousIndex(); }

void MainWindow::ResetPlayed() { playlist.ResetPlayed(); }
void MainWindow::EnsureCurrent() { playlist.EnsureCurrent(); }
PlaylistEntry* MainWindow::GetEntry(int index) { return playlist.GetEntry(index); }
bool MainWindow::GetEntryTitle(int index, std::wstring& out) { return playlist.GetEntryTitle(index, out); }
int MainWindow::GetCurrentIndex() { return playlist.GetCurrentIndex(); }
void MainWindow::GetStreamStatus(std::wstring& out) { playlist.GetStreamStatus(out); }
bool MainWindow::SavePlaylist(const std::wstring& path) { return playlist.SavePlaylist(path); }

void MainWindow::LoadPlaylist(const std::wstring& path) {
    SyncPlaylistOptions();
    playlist.LoadPlaylist(path);
}

bool MainWindow::IsPlaylistFile(const std::wstring& path) { return Playlist::IsPlaylistFile(path); }
std::wstring MainWindow::GetDefaultPlaylistPath() { return Playlist::GetDefaultPlaylistPath(); }
bool MainWindow::IsUrl(const std::wstring& path) { return Playlist::IsUrl(path); }

// ---------------------------------------------------------------- engine side

bool MainWindow::OpenEntry(int index) {
    WaitCursor wait;
    // An index with no entry returns false before anything is stopped.
    if (!GetEntry(index)) return false;
    // Fades, stops and shows the stopped state before anything new is opened.
    core.FadeForSkip();
    Stop();
    ShowStopped();
    // When ReadyToOpen returns true, this returns true at once and skips the engine open and the
    // display reset below.
    if (core.ReadyToOpen(index)) return true;
    const bool ok = core.OpenInEngine(index);
    // Timer 3 is killed and the window repainted.
    volumeDisplay = 0;
    KillTimer(3);
    update();
    // The entry is marked current even when the engine open failed; the caller sees that failure
    // in ok.
    actions.MarkCurrent(index);
    return ok;
}

void MainWindow::LoadLyricsOf(const PlaylistEntry& entry) { core.LoadLyrics(entry); }

bool MainWindow::Play(int index) { return core.Play(index); }

void MainWindow::Pause() { engine->Pause(); }

void MainWindow::Stop() {
    // Stops through the actions, then kills timer 7.
    actions.StopEngine();
    KillTimer(7);
}

void MainWindow::ShowStopped() {
    UpdateTime();
    InvalidatePlayState();
    InvalidateStreamInfo();
}

void MainWindow::CloseTrack() { core.CloseTrack(); }

void MainWindow::SeekTo(int ms) { engine->Seek(ms); }

// ---------------------------------------------------------------- filling

void MainWindow::AddPath(const std::wstring& path) { actions.AddPath(path); }

void MainWindow::OnCopyData(unsigned long dwData, const std::string& bytes) { actions.TakeCopyData(dwData, bytes); }

bool MainWindow::BrowseFiles(bool add) {
    // dialogBusy keeps a second dialog from opening while one is up; that call returns false.
    if (dialogBusy) return false;
    dialogBusy = 1;
    FileBrowserRequest request;
    // The files a folder would add, the plug-in formats' too.
    request.extensions = PlayableExtensions(engine.get());
    request.includeSubfolders = settings->searchSubFolders != 0;
    // The dialog belongs to any modal widget that is open, so it stacks above it.
    QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    int result = BrowseForFiles(request, owner);
    dialogBusy = 0;
    // Any result other than 1 returns false, and the subfolder choice is kept only when the dialog
    // is accepted.
    if (result != 1) return false;
    settings->searchSubFolders = request.includeSubfolders ? 1 : 0;
    // An empty selection returns false and leaves the list untouched.
    if (request.results.empty()) return false;
    // Replace mode (add false) clears the list first.
    if (!add) ClearPlaylist();
    for (const std::wstring& path : request.results) {
        // Playlist files are loaded into the list, and every other path is added as one entry.
        if (IsPlaylistFile(path)) LoadPlaylist(path);
        else AddEntry(path);
    }
    return true;
}

void MainWindow::SavePlaylistAs(QWidget* owner) { actions.SavePlaylistAs(owner); }

}  // namespace vl

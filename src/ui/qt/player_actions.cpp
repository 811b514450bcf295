/*
 * Runs the player's commands and wires its engine. The constructor hands the playlist hooks that
 * call back into the host, and the destructor removes them. Start, hand-over, save and close code
 * moves the default playlist, the resume point and the registry settings. Engine notifications
 * arrive through the messages queue and the sink and are turned into host and core calls. The
 * commands themselves mostly read or flip PlayerSettings fields, then ask PlayerCore to resync the
 * playlist options and requeue the next join, and ask the host to show the change. A close is
 * split into BeginClose then FinishClose, which collect save failures in unsaved.
 */
#include "ui/qt/player_actions.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/player_engine.h"
#include "platform/clock.h"
#include "platform/qt/qt_paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/wave_out.h"
#include "settings/player_settings.h"
#include "settings/qt/about_box.h"
#include "settings/qt/effects_sheet.h"
#include "settings/qt/playlist_dialog.h"
#include "settings/registry_keys.h"
#include "ui/command_line.h"
#include "ui/commands.h"
#include "ui/string_table.h"

namespace vl {

namespace {

// The wave volume is kept across runs in this value of the settings key.
constexpr const wchar_t* kWaveVolumeValue = L"WaveVolume";

// One volume step of 2 % on both channels.
uint32_t StepVolume(uint32_t volume, bool up) {
    // Each 16-bit channel moves by 1310.7, which is 2 % of 65535, and is clamped to 0..65535. For
    // example, level 32768 going up gives 32769 + 1310.7 = 34079.7, stored as 34079. Going down it
    // gives 31458.
    auto step = [up](uint32_t level) {
        double v = (level + 1) + (up ? 1310.7 : -1310.7);
        v = up ? std::min(v, 65535.0) : std::max(v, 0.0);
        return static_cast<uint32_t>(v);
    };
    // The left channel is the low 16 bits and the right channel the high 16 bits, and both step
    // independently.
    uint32_t left = step(volume & 0xFFFF), right = step(volume >> 16);
    return right << 16 | left;
}

}  // namespace

PlayerActions::PlayerActions(PlayerCore& core, PlayerActionsHost& host)
    : core(core), host(host), messages(host), sink(&messages) {
    PlaylistHooks hooks;
    // The hooks capture this, so the destructor replaces them with empty ones before the object
    // goes away.
    hooks.openEntry = [this](int index) { return this->host.OpenEntry(index); };
    hooks.stopCurrent = [this](bool close) {
        this->host.Stop();
        this->host.ShowStopped();
        if (close) this->core.CloseTrack();
    };
    // Any list change requeues the gapless join, because the entry after the current one may have
    // moved.
    hooks.changed = [this] {
        this->core.Joins().Requeue();
        if (QWidget* window = this->host.GetHandle()) window->update();
        if (onPlaylistChanged) onPlaylistChanged();
    };
    core.playlist.SetHooks(std::move(hooks));
    // Seeds the C random generator from the tick count, so rand gives a different sequence on each
    // run.
    std::srand(GetTickCount());

    StreamSettings stream;
    core.engine->GetStreamSettings(stream);
    // The agent text stations have always been sent; no claim about the system it runs on.
    SetText(stream.userAgent, L"Versolune (WindowsCE)");
    core.engine->SetStreamSettings(stream);
}

// The engine's notify target is cleared so nothing more is posted to this object's sink once it is
// gone.
PlayerActions::~PlayerActions() {
    delete playlistDialog;
    playlistDialog = nullptr;
    if (core.engine) core.engine->SetNotifyWindow(nullptr);
    core.playlist.SetHooks(PlaylistHooks());
}

// ---------------------------------------------------------------- start, hand-over, settings

void PlayerActions::ListenToEngine() { core.engine->SetNotifyWindow(&sink); }

void PlayerActions::StartPlaylist(const std::wstring& commandLine) {
    // A first start's command line goes through the same record path as a second start's
    // hand-over.
    if (!commandLine.empty()) {
        host.OnCopyData(kCommandLineData, BuildCommandLineRecord(commandLine));
        host.Play(-1);
        return;
    }
    PlayerSettings& settings = *core.settings;
    if (!settings.saveDefPlayList) return;
    Playlist& playlist = core.playlist;
    // Nothing is opened while the list loads: the resume point picks the entry afterwards.
    playlist.HoldOpening(true);
    host.LoadPlaylist(Playlist::GetDefaultPlaylistPath());
    playlist.HoldOpening(false);
    // The resume point is used only when it names an existing entry. For example, resumeTrack 3 in
    // a two-entry list falls back to EnsureCurrent.
    if (settings.resume && settings.resumeTrack != -1 && settings.resumeTrack < playlist.GetEntryCount()) {
        host.OpenEntry(settings.resumeTrack);
        // If opening left no current entry, EnsureCurrent picks one. Otherwise the saved time is
        // sought, then zeroed so it applies only once.
        if (playlist.GetCurrentIndex() == -1) {
            playlist.EnsureCurrent();
        } else {
            core.engine->Seek(settings.resumeTime);
            settings.resumeTime = 0;
        }
    } else {
        playlist.EnsureCurrent();
    }
    if (settings.playOnStart) host.Play(-1);
}

void PlayerActions::TakeCopyData(unsigned long dwData, const std::string& bytes) {
    // Any other dwData is ignored. A valid record clears the list, adds each path, repaints,
    // refreshes the dialog and plays.
    if (dwData != kCommandLineData) return;
    host.ClearPlaylist();
    for (const std::wstring& path : ReadCommandLineRecord(bytes)) AddPath(path);
    if (QWidget* window = host.GetHandle()) window->update();
    RefreshPlaylistDialog();
    host.Play(-1);
}

void PlayerActions::AddPath(const std::wstring& path) {
    switch (Playlist::KindOf(path)) {
    case Playlist::PathKind::kFolder: host.AddFolder(path); break;
    case Playlist::PathKind::kPlaylistFile: host.LoadPlaylist(path); break;
    case Playlist::PathKind::kStream:
    case Playlist::PathKind::kFile: host.AddEntry(path, std::wstring()); break;
    }
}

void PlayerActions::LoadSettings() {
    core.settings->LoadSettings(core.engine.get());
    RegKey key;
    int32_t volume = 0;
    // The volume is kept as a signed DWORD and cast back. If the key or value is missing, the
    // current wave volume stays.
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey) && key.QueryDword(kWaveVolumeValue, volume))
        SetWaveVolume(static_cast<uint32_t>(volume));
}

void PlayerActions::SaveSettings() {
    core.settings->SaveSettings(core.engine.get());
    RegKey key;
    if (key.Create(HKEY_CURRENT_USER, kSettingsKey))
        key.SetDword(kWaveVolumeValue, static_cast<int32_t>(GetWaveVolume()));
}

void PlayerActions::SaveState() {
    PlayerSettings& settings = *core.settings;
    // The position is saved only while resume is on. The default playlist is written only when it
    // is kept.
    if (settings.resume) {
        settings.resumeTrack = core.playlist.GetCurrentIndex();
        settings.resumeTime = core.engine->GetPosition();
    }
    if (settings.saveDefPlayList) core.playlist.SavePlaylist(Playlist::GetDefaultPlaylistPath());
    host.SaveSettings();
}

void PlayerActions::BeginClose() {
    PlayerSettings& settings = *core.settings;
    // The position is read before CloseTrack closes the engine's track.
    if (settings.resume) {
        settings.resumeTrack = core.playlist.GetCurrentIndex();
        settings.resumeTime = core.engine->GetPosition();
    }
    core.CloseTrack();
    core.engine->ReleaseOutput();
    if (playlistDialog) {
        playlistDialog->Close();
        // A dialog still unwinding its modal loop is deleted with the window instead.
        if (!playlistDialog->IsOpen()) {
            delete playlistDialog;
            playlistDialog = nullptr;
        }
    }
    // Clearing unsaved here means the report lists only this close's failures.
    unsaved.clear();
    const std::wstring playlistPath = Playlist::GetDefaultPlaylistPath();
    // NoteUnsaved must come right after the failed save, because it reads errno.
    if (settings.saveDefPlayList && !core.playlist.SavePlaylist(playlistPath)) NoteUnsaved("The playlist", playlistPath);
}

void PlayerActions::FinishClose() {
    host.SaveSettings();
    Registry& store = Registry::Get(HKEY_CURRENT_USER);
    // The store's path is taken before Flush so the report can name it.
    const std::wstring settingsPath = store.FilePath();
    if (!store.Flush()) NoteUnsaved("The settings", settingsPath);
    if (!unsaved.empty()) TellUnsaved();
}

void PlayerActions::NoteUnsaved(const char* what, const std::wstring& path) {
    // errno is copied first, because building the message may change it.
    const int error = errno;
    unsaved += std::string(what) + " could not be saved to " + NativePath(path) + ": " + std::strerror(error) + "\n";
}

void PlayerActions::TellUnsaved() {
    // The report always goes to stderr. The message box is shown only when someone is at the run.
    std::fprintf(stderr, "versolune: %s", unsaved.c_str());
    if (unattended) return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Versolune"), QString::fromStdString(unsaved).trimmed(),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("unsavedAtClose"));
    box.exec();
}

// ---------------------------------------------------------------- the engine's notifications

void PlayerActions::TakeEngineState(int state, int detail) {
    if (state == kStopped) {
        host.Stop();
        // A nonzero detail marks an ended track as an error. The core then chooses between the
        // next entry, a repeat, or the end of the list.
        core.TrackEnded(detail != 0);
    } else if (state == kPlaying) {
        // Once playing, the current entry's track info is refreshed from the engine.
        if (PlaylistEntry* entry = core.playlist.GetEntry(core.playlist.GetCurrentIndex()))
            core.engine->GetTrackInfo(entry->trackInfo);
    }
}

bool PlayerActions::TakeTrack() {
    if (!core.TrackHeard()) return false;
    MarkCurrent(core.playlist.GetCurrentIndex());
    return true;
}

void PlayerActions::StopEngine() {
    core.engine->Stop();
    // A user stop must not be taken for the natural end of the track.
    messages.Drop(WM_ENGINE_STATE);
}

// ---------------------------------------------------------------- the player's commands

void PlayerActions::PlayPause() {
    // When playing or paused, the engine's Pause is called. Only from stopped does the host start
    // the current entry.
    if (core.engine->GetState() != kStopped) core.engine->Pause();
    else host.Play(-1);
}

void PlayerActions::Stop() {
    PlayerEngine& engine = *core.engine;
    PlayerSettings& settings = *core.settings;
    const int state = engine.GetState();
    // The position is captured before host.Stop, because stopping changes it.
    if (settings.resume && state != kStopped) settings.resumeTime = engine.GetPosition();
    if (state == kStopped) engine.ReleaseOutput();  // a second Stop closes the audio device
    host.Stop();
    // With shuffle on, a stop starts a fresh shuffle pass, after syncing the options so the
    // playlist sees the current settings.
    if (settings.shuffle) {
        core.SyncPlaylistOptions();
        core.playlist.RestartShufflePass();
    }
    // With resume on, the engine is sought back to where it stopped, so the next play continues
    // from there.
    if (settings.resume) {
        engine.Seek(settings.resumeTime);
        settings.resumeTime = 0;
    }
    host.ShowStopped();
}

void PlayerActions::Previous() { core.MoveTo(core.PreviousIndex()); }

void PlayerActions::Next() { core.MoveTo(core.NextIndex(false, false)); }

// Both steps ask the host to seek 5000 engine position units from the current position.
void PlayerActions::Rewind() { host.SeekTo(core.engine->GetPosition() - 5000); }

void PlayerActions::Forward() { host.SeekTo(core.engine->GetPosition() + 5000); }

void PlayerActions::CycleRepeat() {
    // The setting is turned into a mode, advanced, and stored back. OrderChanged then resyncs the
    // playlist and requeues the join.
    core.settings->repeat = RepeatSetting(NextRepeat(RepeatFromSetting(core.settings->repeat)));
    core.OrderChanged();
    host.ShowPlayOptions();
}

void PlayerActions::SetRepeat(RepeatMode mode) {
    core.settings->repeat = RepeatSetting(mode);
    core.OrderChanged();
    host.ShowPlayOptions();
}

void PlayerActions::ToggleShuffle() {
    // The options are synced before the flag flips, so the playlist sees every other setting as it
    // is.
    core.SyncPlaylistOptions();
    core.settings->shuffle = core.settings->shuffle ? 0 : 1;
    core.playlist.SetShuffle(core.settings->shuffle != 0);
    core.Joins().Requeue();
}

void PlayerActions::VolumeUp() {
    SetWaveVolume(StepVolume(GetWaveVolume(), true));
    host.ShowVolumeChange();
}

void PlayerActions::VolumeDown() {
    SetWaveVolume(StepVolume(GetWaveVolume(), false));
    host.ShowVolumeChange();
}

void PlayerActions::Effects() { ShowEffects(host.GetHandle(), *core.engine); }

void PlayerActions::ToggleTopMost() {
    core.settings->windowTopMost = core.settings->windowTopMost ? 0 : 1;
    ApplyTopMost();
}

void PlayerActions::ApplyTopMost() {
    QWidget* window = host.GetHandle();
    // Null settings count as off.
    const bool on = core.settings && core.settings->windowTopMost;
    // Qt hides a top-level window when its flags change, so an unchanged flag returns early.
    // Otherwise the window is shown again if it was visible.
    if (bool(window->windowFlags() & Qt::WindowStaysOnTopHint) == on) return;
    const bool wasVisible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible) window->show();
}

void PlayerActions::Options() {
    core.settings->ShowOptions(host.GetHandle(), core.engine.get());
    host.ApplyOptions();
}

void PlayerActions::TakeOptions() {
    core.engine->SetPeakMeter(core.settings->drawPeek != 0);
    core.OrderChanged();
}

void PlayerActions::SleepTimer() {
    PlayerSettings& settings = *core.settings;
    if (!settings.ShowSleepTimer(host.GetHandle())) return;
    // After the dialog, a sleepElapsed of -1 means the timer is off. Any other value restarts
    // counting from now.
    if (settings.sleepElapsed != -1) {
        settings.sleepElapsed = 0;
        settings.sleepLastTick = static_cast<int32_t>(GetTickCount());
        host.RunSleepTimer(true);
    } else {
        host.RunSleepTimer(false);
    }
}

void PlayerActions::SleepTick() {
    PlayerSettings& settings = *core.settings;
    if (settings.sleepElapsed == -1) return;
    const uint32_t now = GetTickCount();
    // The unsigned subtraction stays right across a tick-counter wrap.
    settings.sleepElapsed += static_cast<int32_t>(now - static_cast<uint32_t>(settings.sleepLastTick));
    settings.sleepLastTick = static_cast<int32_t>(now);
    // The limit is computed in 64 bits. For example, 30 minutes gives 1,800,000, so the timer ends
    // on the first tick past that total.
    if (static_cast<int64_t>(settings.sleepElapsed) <= static_cast<int64_t>(settings.sleepMinutes) * 60000) return;
    // The timer is marked off before Stop, so a later tick does nothing.
    settings.sleepElapsed = -1;
    host.RunSleepTimer(false);
    Stop();
    if (settings.sleepPowerOff) {
        // The output device is released before the host's power-off step.
        core.engine->ReleaseOutput();
        host.PowerOff();
    }
}

void PlayerActions::OpenUrl() {
    std::wstring url;
    // An address the player cannot play (another scheme than http://) leaves the playlist as it is.
    if (core.settings->ShowOpenUrl(host.GetHandle(), url) != 1 || !Playlist::IsUrl(url)) return;
    host.ClearPlaylist();
    host.AddEntry(url, std::wstring());
    // Play is called only if AddEntry actually left an entry in the list.
    if (core.playlist.GetEntryCount() > 0) host.Play(-1);
    RefreshPlaylistDialog();
}

void PlayerActions::OpenFiles() {
    // The dialog is refreshed whether or not anything was chosen.
    if (host.BrowseFiles(false) && core.playlist.GetEntryCount() > 0) host.Play(-1);
    RefreshPlaylistDialog();
}

void PlayerActions::AddFiles() {
    host.BrowseFiles(true);
    RefreshPlaylistDialog();
}

void PlayerActions::ModifyPlaylist() {
    // The dialog is made once, kept, and deleted at close or destruction.
    if (!playlistDialog) playlistDialog = new PlaylistDialog(host.ListOwner());
    playlistDialog->ShowPlaylistDialog();
}

void PlayerActions::RefreshPlaylistDialog() {
    if (playlistDialog) playlistDialog->Refresh();
}

void PlayerActions::MarkCurrent(int index) {
    if (playlistDialog) playlistDialog->MarkCurrent(index);
}

void PlayerActions::SavePlaylistAs(QWidget* owner) {
    // This guard keeps a second save dialog from opening while exec's event loop runs the first.
    if (dialogBusy) return;
    dialogBusy = 1;
    QFileDialog dialog(owner ? owner : host.GetHandle(), QString::fromWCharArray(GetString(6)));
    dialog.setObjectName(QStringLiteral("SavePlaylist"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("M3U Playlist (*.m3u *.M3U)"), QStringLiteral("PLS Playlist (*.pls *.PLS)")});
    dialog.setDefaultSuffix(QStringLiteral("m3u"));
    // Picking the PLS filter switches the default suffix, so a bare name saves as .pls. Any other
    // filter gives .m3u.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.startsWith(QLatin1String("PLS")) ? QStringLiteral("pls") : QStringLiteral("m3u"));
    });
    const std::wstring lastDir = GetText(core.settings->lastDir);
    if (!lastDir.empty()) dialog.setDirectoryUrl(FileUrl(lastDir));
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedUrls().isEmpty();
    // The guard is released before saving. A non-local URL is ignored.
    dialogBusy = 0;
    if (accepted && dialog.selectedUrls().front().isLocalFile())
        core.playlist.SavePlaylist(PathOfFileUrl(dialog.selectedUrls().front()));
}

void PlayerActions::About() { ShowAbout(host.GetHandle(), *core.engine); }

}  // namespace vl

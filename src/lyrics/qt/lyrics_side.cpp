// The lyrics side of a window: the song's lyrics as they load and its lookup, the position the
// lyrics follow, the A-B range, the offsets and the readings.
#include "lyrics/qt/lyrics_side.h"

#include <QWidget>

#include <cmath>
#include <cstdlib>

#include "engine/player_engine.h"
#include "lyrics/lyrics_layout.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/qt/desktop_lyrics.h"
#include "lyrics/qt/lyrics_editor_dialog.h"
#include "ui/qt/player_window.h"

namespace vl {

LyricsSide::LyricsSide(PlayerWindow& window, LyricsSideHost& host)
    : window(window),
      host(host),
      core(window.Core()),
      panes(core, *this),
      follower(core, panes),
      readings([this] { OnReadings(); }) {}

LyricsSide::~LyricsSide() = default;

LyricsSettings* LyricsSide::Settings() const { return static_cast<LyricsSettings*>(core.settings.get()); }

// ---------------------------------------------------------------- the song's lyrics

bool LyricsSide::MayOpen(int index) {
    // Another song while the sync editor works on this one: only when the user leaves it.
    const PlaylistEntry* next = core.playlist.GetEntry(index);
    const std::wstring& held = core.joins->Held();
    if (next && !held.empty() && next->path != held && !LeaveLyricsEditor(window)) return false;
    // A track change ends the lookup of the song before.
    core.Lookup().KeepOnlyFor(next ? next->path : std::wstring());
    return true;
}

void LyricsSide::Opened(int index, bool ok) {
    const PlaylistEntry* entry = core.playlist.GetEntry(index);
    // Another song's words must never stay on screen: a stream, or a file that did not open,
    // has no lyrics.
    if (!ok || !entry || Playlist::IsUrl(entry->path)) {
        core.lyrics.Clear();
        core.lyricsSource = LyricsSource{};
    }
    follower.Forget();
}

void LyricsSide::LyricsLoaded(const PlaylistEntry& entry) {
    // Other lyrics: the panes follow the song at once, nothing marked or scrolled.
    panes.FollowNewLyrics();
    RenewReadings();
    follower.Forget();
    RefreshDesktopLyrics();
    if (!core.lyrics.IsLoaded() && !Playlist::IsUrl(entry.path)) {
        QWidget* owner = window.GetHandle();
        core.Lookup().Start(entry, [this, owner] {
            QMetaObject::invokeMethod(owner, [this] { OnAutoLyricsDone(); }, Qt::QueuedConnection);
        });
    }
}

bool LyricsSide::IsSearchingLyrics() const { return core.Lookup().Busy(); }

void LyricsSide::OnAutoLyricsDone() {
    std::wstring found;
    if (!core.Lookup().Take(found)) return;
    panes.InvalidatePanes();
    const PlaylistEntry* current = core.playlist.GetEntry(core.playlist.GetCurrentIndex());
    if (found.empty() || !current || current->path != found) return;
    // Read through the same sources as at the start, in step with the position from now on.
    window.LoadLyricsOf(*current);
    follower.Aim();
}

void LyricsSide::FollowRomanizationSetting() { readings.Follow(Settings()->showRomanization != 0, core.lyrics); }

void LyricsSide::RenewReadings() { readings.Renew(Settings()->showRomanization != 0, core.lyrics); }

void LyricsSide::OnReadings() {
    panes.OnReadingsChanged();
    RefreshDesktopLyrics();
}

// ---------------------------------------------------------------- the position

void LyricsSide::NotePosition(int ms) {
    follower.Note(ms);
    RefreshDesktopLyrics();
}

void LyricsSide::CheckPosition() {
    const int ms = core.engine->GetPosition();
    NotePosition(ms);
    // The A-B range runs on the engine's own position, the lyrics on the offset one.
    if (follower.Check(ms) && markA != -1 && markB != -1) {
        const double heard = ms * 0.001;
        const int a = WholeSeconds(markA), b = WholeSeconds(markB);
        if (heard > b || heard < a) window.SeekTo(markA);
    }
    follower.Aim();
}

void LyricsSide::EngineStateChanged(int state) {
    // The position checks stop while paused: the lines catch up with where the pause held now.
    if (state == kPaused) host.UpdateTime();
    // The no-lyrics text depends on the state; the glide and the line timer start or stop
    // with it.
    panes.InvalidatePanes();
    NotePosition(core.engine->GetPosition());
}

void LyricsSide::Stopped() {
    // A stopped song lights no line it has left: the panes go back to its start.
    if (core.settings && core.lyrics.IsLoaded() && !core.lyrics.IsUnsynced())
        core.lyrics.Locate(0.0, false, Settings()->sentenceMode != 0);
    follower.Forget();
}

bool LyricsSide::PlayLyricsFrom(int ms) {
    const int state = core.engine->GetState();
    if (state == kStopped && !window.Play(core.playlist.GetCurrentIndex())) return false;
    if (core.engine->GetDuration() > 0 && ms > core.engine->GetDuration()) return false;
    window.SeekTo(ms);
    if (state == kPaused) host.Pause();
    follower.Forget();
    host.UpdateTime();
    return true;
}

// ---------------------------------------------------------------- the A-B range

void LyricsSide::Mark() {
    if (markA != -1 && markB != -1) {
        ClearMarks();
        return;
    }
    const int state = core.engine->GetState();
    if (state == kPaused || state == kStarting) return;
    const int pos = core.engine->GetPosition();
    // A stream has no length, so no range can be held on it.
    if (core.engine->GetDuration() == 0) return;
    if (markA == -1) {
        markA = pos;
        host.ShowMarks();
        return;
    }
    if (std::abs(WholeSeconds(pos) - WholeSeconds(markA)) < 3) return;
    if (markA >= pos) {
        markB = markA;
        markA = pos;
    } else {
        markB = pos;
    }
    host.ShowMarks();
    window.SeekTo(markA);
}

void LyricsSide::ClearMarks() {
    markA = markB = -1;
    host.ShowMarks();
}

// ---------------------------------------------------------------- the offsets

QString LyricsSide::LyricsOffsetText() const {
    auto seconds = [](double s, int decimals) {
        const double shown = std::round(s * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
        return shown == 0.0 ? QStringLiteral("0 s") : QString::asprintf("%+.*f s", decimals, shown);
    };
    const LyricsModel& lyrics = core.lyrics;
    QString text = QStringLiteral("Lyrics ") + seconds(lyrics.GetOffset() - lyrics.GetShift(), 1);
    if (AllSongsOffsetMs() != 0) text += QStringLiteral(", all songs ") + seconds(AllSongsOffsetMs() * 0.001, 2);
    return text;
}

void LyricsSide::ShiftSongLyrics(double delta) {
    if (!core.lyrics.IsLoaded() || core.lyrics.IsUnsynced()) return;
    core.lyrics.ShiftTimes(delta);
    OnLyricsEdited();
    host.ShowNotice(LyricsOffsetText(), 1500);
}

void LyricsSide::OptionsApplied() {
    if (AllSongsOffsetMs() != optionsOffsetMs) {
        optionsOffsetMs = AllSongsOffsetMs();
        follower.Forget();
        NotePosition(core.engine->GetPosition());
        host.UpdateTime();
        host.ShowNotice(LyricsOffsetText(), 3000);
    }
    FollowRomanizationSetting();
    if (desktopLyrics) desktopLyrics->Apply(Settings()->desktopLyrics);
}

void LyricsSide::OnLyricsEdited() {
    // The lines may be others now: read again.
    RenewReadings();
    follower.Forget();
    host.UpdateTime();
}

}  // namespace vl

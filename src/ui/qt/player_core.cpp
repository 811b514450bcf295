/*
 * Holds the engine, the playlist, the gapless joins and the face, and moves playback between
 * entries. Settings are pushed into the playlist options before each order question and into the
 * engine before each open or play. Opening and playing go through the face, which calls back into
 * OpenInEngine. Track ends and heard joins are decided by TrackJoins and acted on here. The
 * constructor builds the engine first, because the loudness tracker, the playlist and the joins
 * all take it. The destructor drops the joins before the engine, then clears the playlist's engine
 * pointer.
 */
#include "ui/qt/player_core.h"

#include "engine/player_engine.h"
#include "settings/player_settings.h"
#include "ui/entry_tags.h"
#include "ui/play_order.h"

namespace vl {

PlayerCore::PlayerCore(PlayerFace& face) : engine(CreateEngine()), playlist(nullptr), face(face) {
    loudness.Attach(*engine);
    playlist.SetEngine(engine.get());
    joins = std::make_unique<TrackJoins>(playlist, *engine, [this] { SyncPlaylistOptions(); });
}

PlayerCore::~PlayerCore() {
    lookup.Cancel();
    clock.Stop();
    joins.reset();
    engine.reset();
    playlist.SetEngine(nullptr);
}

void PlayerCore::SyncPlaylistOptions() {
    // Without settings this does nothing. Only four options are overwritten, and the rest keep the
    // playlist's values.
    if (!settings) return;
    PlaylistOptions o = playlist.GetOptions();
    o.repeat = RepeatFromSetting(settings->repeat);
    o.shuffle = settings->shuffle != 0;
    o.addExisting = settings->addExisting != 0;
    o.searchSubFolders = settings->searchSubFolders != 0;
    playlist.SetOptions(o);
}

void PlayerCore::OrderChanged() {
    SyncPlaylistOptions();
    joins->Requeue();
}

int PlayerCore::NextIndex(bool autoAdvance, bool noWrap) {
    // Both index queries sync first, so repeat and shuffle answer with the current settings.
    SyncPlaylistOptions();
    return playlist.GetNextIndex(autoAdvance, noWrap);
}

int PlayerCore::PreviousIndex() {
    SyncPlaylistOptions();
    return playlist.GetPreviousIndex();
}

// ---------------------------------------------------------------- opening and playing

void PlayerCore::FadeForSkip() {
    // The skip fade is used only when crossfading is on.
    if (settings->output.crossfadeSeconds > 0) engine->FadeOutAndStop(PlayerEngine::kSkipFadeMs);
}

bool PlayerCore::ReadyToOpen(int index) {
    engine->SetOutputSettings(settings->output);
    engine->SetStreamSettings(settings->stream);
    engine->SetReplayGain(settings->replayGain);
    loudness.Follow(playlist, index, settings->replayGain);
    // True tells the caller the entry is already current and successfully opened, so it need not
    // reopen it.
    return index == playlist.GetCurrentIndex() && lastOpenSucceeded;
}

bool PlayerCore::OpenInEngine(int index) {
    PlaylistEntry* entry = playlist.GetEntry(index);
    if (!entry) return false;
    const bool stream = Playlist::IsUrl(entry->path);
    const bool ok = stream ? engine->OpenStream(entry->path) : engine->Open(entry->path);
    if (ok) {
        engine->GetTrackInfo(entry->trackInfo);
        TakeEngineTags(*engine, entry->tags);
        engine->SetReplayGainAlbumInOrder(playlist.PlaysAlbumInOrder(index));
        if (!stream) face.LoadLyricsOf(*entry);
        SyncPlaylistOptions();
        playlist.MarkOpened(index);
    }
    // The entry becomes current even when opening fails. lastOpenSucceeded then records the
    // failure.
    playlist.SetCurrentIndex(index);
    lastOpenSucceeded = ok;
    return ok;
}

bool PlayerCore::Play(int index) {
    const int current = playlist.GetCurrentIndex();
    // Replaying the current entry does not reopen it. Lyrics are loaded only if none are, and
    // never for a stream.
    if (index == -1 || index == current) {
        PlaylistEntry* entry = playlist.GetEntry(index == -1 ? current : index);
        if (!lyrics.IsLoaded() && entry && !Playlist::IsUrl(entry->path)) face.LoadLyricsOf(*entry);
    } else if (!face.OpenEntry(index)) {
        return false;
    }
    engine->SetOutputSettings(settings->output);
    engine->SetStreamSettings(settings->stream);
    bool ok = engine->Play();
    // A failed play reopens the entry once and tries again.
    if (!ok) {
        face.OpenEntry(index == -1 ? playlist.GetCurrentIndex() : index);
        ok = engine->Play();
    }
    // Only a successful play queues the next entry for a gapless join.
    if (ok) joins->QueueNext();
    return ok;
}

bool PlayerCore::MoveTo(int index) {
    if (index == -1) return false;
    // The state is read before opening, which may stop the engine, so a playing or paused track
    // keeps going on the new entry.
    const int state = engine->GetState();
    // Refused (the sync editor stays on its song): the current entry is the same.
    if (!face.OpenEntry(index) && playlist.GetCurrentIndex() != index) return false;
    if (state != kStopped) face.Play(-1);
    return true;
}

void PlayerCore::CloseTrack() {
    face.Stop();
    engine->Close();
    // Clearing this makes ReadyToOpen report false until the next successful open.
    lastOpenSucceeded = false;
}

void PlayerCore::LoadLyrics(const PlaylistEntry& entry) {
    lyricsSource = LoadLyricsFor(lyrics, entry, LyricsFolderSetting());
}

// ---------------------------------------------------------------- the end of a track

void PlayerCore::TrackEnded(bool error) {
    // After an error the next entry is only opened: the window stops there.
    const TrackEnd end = joins->AfterEnd(error);
    switch (end.kind) {
    case TrackEnd::kSameAgain: face.Play(-1); break;
    case TrackEnd::kSameFailed:
        CloseTrack();
        face.OpenEntry(playlist.GetCurrentIndex());
        break;
    case TrackEnd::kEndOfList:
        face.ShowStopped();
        face.OpenEntry(end.index);
        break;
    case TrackEnd::kNextAfterError: face.OpenEntry(end.index); break;
    case TrackEnd::kNext: face.Play(end.index); break;
    }
}

bool PlayerCore::TrackHeard() {
    const TrackJoins::Heard heard = joins->JoinHeard(engine->GetPath());
    // When the joins say another entry should play instead, that entry is opened and possibly
    // played, and false tells the caller not to mark a join.
    if (heard.instead) {
        CloseTrack();
        face.OpenEntry(heard.index);
        if (heard.play) face.Play(-1);
        return false;
    }
    PlaylistEntry* entry = playlist.GetEntry(heard.index);
    if (!entry) return false;
    engine->GetTrackInfo(entry->trackInfo);
    TakeEngineTags(*engine, entry->tags);
    // Lyrics are reloaded only when the joined path differs from the one the joins hold.
    if (entry->path != joins->Held()) face.LoadLyricsOf(*entry);
    SyncPlaylistOptions();
    playlist.MarkOpened(heard.index);
    playlist.SetCurrentIndex(heard.index);
    lastOpenSucceeded = true;
    return true;
}

std::optional<StreamSong> PlayerCore::PlayingStreamSong() {
    PlaylistEntry* entry = playlist.GetEntry(playlist.GetCurrentIndex());
    const int state = engine->GetState();
    // A song is returned only for a stream entry that is playing or paused and whose stream title
    // has a nonempty title part.
    if (!entry || !Playlist::IsUrl(entry->path) || (state != kPlaying && state != kPaused)) return std::nullopt;
    std::wstring text;
    if (!engine->GetStreamTitle(text)) return std::nullopt;
    StreamSong song = SplitStreamTitle(text);
    if (song.title.empty()) return std::nullopt;
    return song;
}

}  // namespace vl

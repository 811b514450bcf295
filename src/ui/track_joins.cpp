#include "ui/track_joins.h"

#include <utility>

#include "engine/player_engine.h"
#include "ui/playlist.h"

namespace vl {

TrackJoins::TrackJoins(Playlist& playlist, PlayerEngine& engine, std::function<void()> syncOptions)
    : playlist(playlist), engine(engine), syncOptions(std::move(syncOptions)) {}

void TrackJoins::QueueNext() {
    queuedEntry = -1;
    queuedPath.clear();
    decidedNext.reset();
    const PlaylistEntry* current = playlist.GetEntry(playlist.GetCurrentIndex());
    if (!current || Playlist::IsUrl(current->path)) return;
    Queue(Decide());
}

int TrackJoins::Decide() {
    // What the end of the track would play next (AfterEnd).
    if (syncOptions) syncOptions();
    if (!held.empty()) return heldRepeats ? playlist.GetCurrentIndex() : -1;
    return JoinedNext(playlist, playlist.GetOptions().repeat);
}

void TrackJoins::Queue(int next) {
    queuedEntry = -1;
    queuedPath.clear();
    const PlaylistEntry* entry = playlist.GetEntry(next);
    if (entry && !Playlist::IsUrl(entry->path) &&
        engine.QueueNext(entry->path, !AlbumGoesOn(playlist, playlist.GetCurrentIndex(), next))) {
        queuedEntry = next;
        queuedPath = entry->path;
    } else {
        engine.QueueNext(std::wstring());  // nothing joins, not even what was queued before
    }
    decidedNext = entry ? entry->path : std::wstring();
}

void TrackJoins::Requeue() {
    if (engine.GetState() == kStopped) return;
    const PlaylistEntry* current = playlist.GetEntry(playlist.GetCurrentIndex());
    if (!current || Playlist::IsUrl(current->path)) return;
    int next = -1;
    if (syncOptions) syncOptions();
    const PlaylistOptions& options = playlist.GetOptions();
    if (options.shuffle && options.repeat != RepeatMode::kOne && held.empty() && !queuedPath.empty()) {
        // The shuffled draw stands while its entry is still in the list.
        for (int i = 0; i < playlist.GetEntryCount() && next < 0; ++i)
            if (i != playlist.GetCurrentIndex() && playlist.GetEntry(i)->path == queuedPath) next = i;
    }
    if (next < 0) next = Decide();
    const PlaylistEntry* entry = playlist.GetEntry(next);
    if (entry && !queuedPath.empty() && entry->path == queuedPath) {
        queuedEntry = next;  // the same file is queued already: only its place moved
        return;
    }
    Queue(next);
}

TrackEnd TrackJoins::AfterEnd(bool error) {
    if (syncOptions) syncOptions();
    return held.empty() ? AfterTrack(playlist, error) : AfterHeldTrack(playlist.GetCurrentIndex(), heldRepeats, error);
}

int TrackJoins::FindEntry(const std::wstring& path, int first) const {
    if (const PlaylistEntry* entry = playlist.GetEntry(first); entry && entry->path == path) return first;
    for (int i = 0; i < playlist.GetEntryCount(); ++i)
        if (playlist.GetEntry(i)->path == path) return i;
    return -1;
}

TrackJoins::Heard TrackJoins::JoinHeard(const std::wstring& heardPath) {
    // The entry queued, unless the list changed under it: then the one with the heard file.
    const int index = FindEntry(heardPath, queuedEntry);
    queuedEntry = -1;
    queuedPath.clear();
    const int current = playlist.GetCurrentIndex();
    // A join queued before the track was held: the held track comes back instead.
    if (!held.empty() && heardPath != held) return Heard{true, current, heldRepeats};
    if (!decidedNext || *decidedNext == heardPath) return Heard{false, index, false};
    const std::wstring decided = *decidedNext;
    decidedNext.reset();
    // The join was made before the choice changed: the song the choice gives comes instead, or
    // the run ends there.
    const int chosen = decided.empty() ? -1 : FindEntry(decided, current);
    return chosen < 0 ? Heard{true, current, false} : Heard{true, chosen, true};
}

void TrackJoins::Hold(const std::wstring& path, bool repeat) {
    held = path;
    heldRepeats = repeat;
    // What joins the playing track changes now; a stopped one queues at its next Play.
    if (engine.GetState() != kStopped) QueueNext();
}

void TrackJoins::Release(const std::wstring& path) {
    if (path != held) return;
    held.clear();
    if (engine.GetState() != kStopped) QueueNext();
}

}  // namespace vl

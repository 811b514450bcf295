#pragma once
// Moving to the next entry: what joins the playing track without a gap (the engine's
// QueueNext), what the window does when that join is heard (WM_ENGINE_TRACK) and what follows
// a track that ended; and the track the sync editor holds, whose end never moves on to another
// entry. Both layouts of the window play through it.
//
// The engine decodes the last moments of a song ahead of what is heard, so a join may have been
// made before the choice of what follows changed (repeat, shuffle, the list around the playing
// entry): the engine takes it back while the song before is heard; one it can no longer take
// back gives way to the latest choice when it is heard.
//
// Threads: the window's thread only.
#include <functional>
#include <optional>
#include <string>

#include "ui/play_order.h"

namespace vl {

class Playlist;
class PlayerEngine;

class TrackJoins {
public:
    // syncOptions brings the playlist's options (repeat, shuffle) up to the settings; it runs
    // before each decision.
    TrackJoins(Playlist& playlist, PlayerEngine& engine, std::function<void()> syncOptions);

    // Queues the entry the play order gives after the current one (nothing after a stream).
    void QueueNext();
    // The play order changed while a track plays: what joins it is decided again. A shuffled
    // draw stands while its entry is in the list; a stopped track queues at its next Play.
    void Requeue();

    // What follows the end of the current track (error: it ended by an error); while a track is
    // held, the same entry again or a stop there.
    TrackEnd AfterEnd(bool error);

    // The engine went on into a queued file, heard now. Either that file is the entry at
    // `index` (-1: no entry of the list has it) and becomes the current one, or it is not what
    // plays (`instead`): the window closes it, opens the entry at `index` and plays it when
    // `play`.
    struct Heard {
        bool instead = false;
        int index = -1;
        bool play = false;
    };
    Heard JoinHeard(const std::wstring& heardPath);

    // While a track is held, its end plays it again (repeat) or stops there, nothing else joins
    // it, and the lyrics shown stay the holder's. Opening another entry is the caller's to
    // refuse until the holder lets go. Release of another path than the held one does nothing.
    void Hold(const std::wstring& path, bool repeat);
    void Release(const std::wstring& path);
    const std::wstring& Held() const { return held; }

private:
    // The entry the play order gives after the current one now (-1 none).
    int Decide();
    void Queue(int next);
    // The entry with the path: the one at `first` when it has it, else the first in the list
    // (-1 none).
    int FindEntry(const std::wstring& path, int first) const;

    Playlist& playlist;
    PlayerEngine& engine;
    std::function<void()> syncOptions;
    int queuedEntry = -1;
    std::wstring queuedPath;  // the file of queuedEntry when it was queued
    // The file the latest decision says follows the current track ("" none; unset when nothing
    // was decided). A join the engine made before that decision, still to be heard, cannot be
    // queued over: when it is heard and is another file, the decided one plays instead.
    std::optional<std::wstring> decidedNext;
    std::wstring held;
    bool heldRepeats = true;
};

}  // namespace vl

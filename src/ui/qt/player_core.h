#pragma once
// What both layouts of the window play through: the engine and its wiring, the playlist, the
// settings, the lyrics of the current song and the song's automatic lookup, the lyrics' clock,
// and what joins the playing track. It opens and plays entries, moves to the next or previous
// one and says what follows a track that ended; what a layout shows of it is the layout's, asked
// through PlayerFace.
//
// Threads: the window's thread only (the lookup hands its outcome back to it).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lyrics/lyrics_model.h"
#include "lyrics/lyrics_sources.h"
#include "lyrics/song_lyrics_lookup.h"
#include "ui/background_loudness.h"
#include "ui/playlist.h"
#include "ui/qt/lyrics_clock.h"
#include "ui/stream_song.h"
#include "ui/track_joins.h"

namespace vl {

class PlayerEngine;
class PlayerSettings;

// A layout's side of playing: the core asks it, because a layout may refuse an entry (the sync
// editor holds its song) and shows what changed.
class PlayerFace {
public:
    // Opens the entry as the layout does; false when it did not open or the layout refused it.
    virtual bool OpenEntry(int index) = 0;
    // Plays the entry (-1: the current one) as the layout does.
    virtual bool Play(int index) = 0;
    // Stops the engine as the layout does.
    virtual void Stop() = 0;
    // Loads the entry's lyrics as the layout does (the core's LoadLyrics, then the layout's views).
    virtual void LoadLyricsOf(const PlaylistEntry& entry) = 0;
    // Nothing plays now: the time, the play state and the stream line show it.
    virtual void ShowStopped() = 0;

protected:
    ~PlayerFace() = default;
};

class PlayerCore {
public:
    explicit PlayerCore(PlayerFace& face);
    ~PlayerCore();
    PlayerCore(const PlayerCore&) = delete;
    PlayerCore& operator=(const PlayerCore&) = delete;

    // Copies the settings that the playlist follows ("Repeat", "Shuffle", "AddExisting",
    // "SearchSubFolders") into it.
    void SyncPlaylistOptions();
    // The play order changed (repeat, shuffle, options): what joins the playing track is
    // decided again.
    void OrderChanged();
    int NextIndex(bool autoAdvance, bool noWrap);
    int PreviousIndex();

    // ---- opening and playing ----
    // Before another entry opens: a skip while tracks crossfade fades out shortly, never overlaps.
    void FadeForSkip();
    // The engine takes the settings it opens with and the entry's loudness is followed; true
    // when the entry is the current one and open already (nothing more to do).
    bool ReadyToOpen(int index);
    // Opens the entry in the engine (file or stream), takes its tags and, for a file, its lyrics
    // (through the face); it becomes the current entry either way. False when it did not open.
    bool OpenInEngine(int index);
    // Plays the entry (-1: the current one), opening it through the face first when it is
    // another; once more after a failed start. What joins it is queued.
    bool Play(int index);
    // Next or Previous to the entry: it opens (a refusal leaves the current one), and plays on
    // when something played. False when nothing moved.
    bool MoveTo(int index);
    // Stops and closes the open file; opening the current entry again then opens it anew.
    void CloseTrack();
    // The entry's lyrics into the model, from the first source that has them.
    void LoadLyrics(const PlaylistEntry& entry);

    // ---- the end of a track ----
    // The track ended (error: by an error): the same entry again, the next one, or the end of
    // the list, as the play order and the held track say.
    void TrackEnded(bool error);
    // The engine went on into the queued file, heard now. True when it is the entry now current
    // (its tags and lyrics taken; the layout shows it, then calls QueueNext); false when nothing
    // more is to be shown, or another entry was opened instead.
    bool TrackHeard();
    void QueueNext() { joins->QueueNext(); }

    // The song the station of the current entry says it plays now, split into artist and
    // title; none when the entry is no stream, does not play, or its station sent no title.
    std::optional<StreamSong> PlayingStreamSong();

    TrackJoins& Joins() { return *joins; }
    SongLyricsLookup& Lookup() { return lookup; }
    const SongLyricsLookup& Lookup() const { return lookup; }
    LyricsClock& Clock() { return clock; }
    const LyricsClock& Clock() const { return clock; }

    // Runs when the clock says the next line or word is due (the layout checks the position).
    std::function<void()> lyricsDue;

    // ---- the parts (the window's code names them as it always has) ----
    std::unique_ptr<PlayerEngine> engine;
    BackgroundLoudness loudness;
    Playlist playlist;
    std::unique_ptr<PlayerSettings> settings;
    LyricsModel lyrics;
    LyricsSource lyricsSource;  // where the loaded lyrics came from
    std::unique_ptr<TrackJoins> joins;

private:
    PlayerFace& face;
    // The last OpenInEngine opened its entry: opening the current entry again keeps it as it is.
    bool lastOpenSucceeded = false;
    SongLyricsLookup lookup;
    LyricsClock clock{[this] {
        if (lyricsDue) lyricsDue();
    }};
};

}  // namespace vl

#pragma once
// The order of play, the same in the window and in the terminal player: the repeat modes and
// what follows a track that ended. Walking the list itself (next, previous, the shuffle
// bookkeeping) is the playlist's: GetNextIndex, GetPreviousIndex, ResetPlayed.
namespace vl {

class Playlist;

// "Repeat": the stored value is the mode's number.
enum class RepeatMode : int { kNone = 0, kAll = 1, kOne = 2 };

// A stored "Repeat" value; a value of no mode repeats the list, as any value but 0 and 2
// always has.
RepeatMode RepeatFromSetting(int value);
inline int RepeatSetting(RepeatMode mode) { return static_cast<int>(mode); }
// The Repeat command: none -> all -> one -> none.
RepeatMode NextRepeat(RepeatMode mode);

// What follows the end of the current track.
struct TrackEnd {
    enum Kind {
        kSameAgain,       // repeat one: the same entry plays again
        kSameFailed,      // repeat one, and the entry ended by an error
        kNext,            // the entry at index plays
        kNextAfterError,  // the track ended by an error; index is the next entry
        kEndOfList,       // nothing follows; index is the first entry of a new pass
    };
    Kind kind;
    int index;
};
// error: the track ended by an error rather than at its end. Follows the playlist's options.
TrackEnd AfterTrack(Playlist& playlist, bool error);
// What follows the end of a held track (the sync editor works on it): the same entry again
// when it repeats, else the player stops there; never another entry.
TrackEnd AfterHeldTrack(int current, bool repeat, bool error);
// The entry queued to join the current one without a gap: what a normal end of the current
// track plays next under repeat, or -1 when nothing follows.
int JoinedNext(Playlist& playlist, RepeatMode repeat);
// The entry `to` is the next track of the album `from` plays in order: the two join without a
// gap and never crossfade.
bool AlbumGoesOn(const Playlist& playlist, int from, int to);

}  // namespace vl

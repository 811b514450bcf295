/*
 * Maps stored repeat values to modes and decides what plays after a track ends, asking the
 * playlist for the next index.
 */
#include "ui/play_order.h"

#include "ui/playlist.h"

namespace vl {

RepeatMode RepeatFromSetting(int value) {
    // Any value but 0 and 2, such as 1 or 7, means repeat all.
    switch (value) {
    case 0: return RepeatMode::kNone;
    case 2: return RepeatMode::kOne;
    default: return RepeatMode::kAll;
    }
}

RepeatMode NextRepeat(RepeatMode mode) {
    switch (mode) {
    case RepeatMode::kNone: return RepeatMode::kAll;
    case RepeatMode::kAll: return RepeatMode::kOne;
    default: return RepeatMode::kNone;
    }
}

TrackEnd AfterTrack(Playlist& playlist, bool error) {
    const PlaylistOptions& options = playlist.GetOptions();
    if (options.repeat == RepeatMode::kOne)
        return {error ? TrackEnd::kSameFailed : TrackEnd::kSameAgain, playlist.GetCurrentIndex()};
    // An error passes noWrap, so a failed last entry ends the list instead of wrapping.
    const int next = playlist.GetNextIndex(true, error);
    // When the first call cleared the shuffle marks, this second call draws the new pass's first
    // entry; out of shuffle it is 0.
    if (next == -1) return {TrackEnd::kEndOfList, options.shuffle ? playlist.GetNextIndex(true, false) : 0};
    return {error ? TrackEnd::kNextAfterError : TrackEnd::kNext, next};
}

TrackEnd AfterHeldTrack(int current, bool repeat, bool error) {
    if (error) return {TrackEnd::kSameFailed, current};
    return {repeat ? TrackEnd::kSameAgain : TrackEnd::kEndOfList, current};
}

int JoinedNext(Playlist& playlist, RepeatMode repeat) {
    return repeat == RepeatMode::kOne ? playlist.GetCurrentIndex() : playlist.GetNextIndex(true, false);
}

bool AlbumGoesOn(const Playlist& playlist, int from, int to) {
    const PlaylistEntry* a = playlist.GetEntry(from);
    const PlaylistEntry* b = playlist.GetEntry(to);
    // Only the entry directly after, with the same album, qualifies, and PlaysAlbumInOrder rules
    // out shuffle.
    return to == from + 1 && a && b && playlist.PlaysAlbumInOrder(from) && a->tags.album == b->tags.album;
}

}  // namespace vl

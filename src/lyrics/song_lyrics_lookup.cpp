/*
 * Keeps at most one automatic lookup running, for the song in path. It restarts the worker when a
 * new song is asked for, and forgets path once the outcome is taken.
 */
#include "lyrics/song_lyrics_lookup.h"

#include <utility>

#include "lyrics/lyrics_providers.h"
#include "lyrics/lyrics_sources.h"

namespace vl {

// When the automatic lookup is off, an earlier lookup is still cancelled and path stays empty.
void SongLyricsLookup::Start(const PlaylistEntry& entry, std::function<void()> done) {
    if (worker.Busy() && path == entry.path) return;  // already asking
    worker.Cancel();
    path.clear();
    if (!LoadAutoLyrics()) return;
    path = entry.path;
    worker.Start(entry, LoadLyricsProviders(), LyricsFolderSetting(), std::move(done));
}

void SongLyricsLookup::KeepOnlyFor(const std::wstring& song) {
    if (song.empty() || song != path) worker.Cancel();
}

bool SongLyricsLookup::Take(std::wstring& foundFor) {
    AutoLyricsOutcome outcome;
    std::wstring asked;
    foundFor.clear();
    if (!worker.TakeOutcome(outcome, asked)) return false;
    path.clear();
    if (outcome.result == LookupResult::kFound) foundFor = asked;
    return true;
}

}  // namespace vl

/*
 * Runs one automatic lyrics lookup for a playlist entry. It returns early for a recent miss and
 * picks lyric file targets from the entry's tags. It fails before asking any provider when no
 * target can be stored, then stores what was found or records a miss.
 */
#include "lyrics/auto_lyrics.h"

#include "engine/input/tags.h"
#include "lyrics/lyrics_save_place.h"
#include "lyrics/lyrics_sources.h"

namespace vl {

AutoLyricsOutcome FetchLyricsFor(LyricsLookup& lookup, const PlaylistEntry& entry, const std::wstring& lyricsFolder,
                                 LyricsMisses& misses) {
    AutoLyricsOutcome out;
    const LyricsTrack track = TrackForEntry(entry);
    if (misses.IsRecentMiss(track, SecondsSince1970())) {
        out.recentMiss = true;
        return out;
    }
    // A song known by its file name alone goes to the lyrics folder by that name too.
    TagInfo tags = entry.tags;
    tags.artist = track.artist;
    tags.title = track.title;
    const std::vector<std::wstring> targets = LyricsDownloadTargets(entry.path, tags, lyricsFolder);
    // Checked before the lookup so that no provider is asked for lyrics that could not be written.
    if (!CanStoreLyricFile(targets)) {
        out.result = LookupResult::kFailed;
        out.error = "no folder can take the lyric file";
        return out;
    }
    LyricsHit hit;
    std::string bytes;
    out.result = lookup.Find(track, hit, bytes);
    out.error = lookup.LastError();
    if (out.result == LookupResult::kFound) {
        // A find whose store fails is reported as kFailed, with the store's error in place of the
        // lookup's.
        if (StoreFoundLyrics(bytes, entry.path, targets, LoadLyricsSavePlace(), &out.stored, &out.error) !=
            LyricsOutcome::kOk)
            out.result = LookupResult::kFailed;
    } else if (out.result == LookupResult::kMiss) {
        // Only a miss is remembered; a failed lookup is tried again the next time.
        misses.Remember(track, SecondsSince1970());
    }
    return out;
}

}  // namespace vl

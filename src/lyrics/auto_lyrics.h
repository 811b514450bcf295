#pragma once
// The automatic lookup for one entry that has no lyrics: skips songs missed in the last week,
// asks the providers, writes what was found as the entry's lyric file (beside the music, else
// in the lyrics folder: the download rule) and remembers a miss. Runs on any thread but the
// user interface's; LyricsLookup::Cancel ends it soon.
#include <string>

#include "lyrics/lyrics_lookup.h"
#include "lyrics/lyrics_misses.h"
#include "ui/playlist.h"

namespace vl {

struct AutoLyricsOutcome {
    LookupResult result = LookupResult::kMiss;
    bool recentMiss = false;  // not asked: missed in the last week
    std::wstring stored;      // the lyric file written, when found
    std::string error;        // why it failed, for people
};

AutoLyricsOutcome FetchLyricsFor(LyricsLookup& lookup, const PlaylistEntry& entry, const std::wstring& lyricsFolder,
                                 LyricsMisses& misses);

}  // namespace vl

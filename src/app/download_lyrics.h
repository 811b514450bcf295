#pragma once
// versolune-play --download-lyrics: fills in the lyric files of a playlist's local files from
// the lyrics providers, one printed line per file.
#include <string>
#include <vector>

#include "lyrics/lyrics_providers.h"

namespace vl {

class Playlist;
class PlayerEngine;

// Returns the exit status: 0 when every file has its lyric file at the end (beside it, or in
// the lyrics folder when its own folder cannot be written, or in its tags) or had lyrics, else
// 1. A few files are looked up at once (lyrics_batch.h), the lines printed in the list's order;
// the engine measures the length of each file looked up.
int DownloadLyrics(PlayerEngine& engine, Playlist& playlist, const std::vector<LyricsProviderEntry>& providers,
                   bool replace);

}  // namespace vl

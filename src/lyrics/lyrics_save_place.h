#pragma once
// Where saved lyrics go: the lyric file beside the song (or in the lyrics folder), the song's
// own tags (lyrics_tag_writer.h), or both. The settings value "LyricsSaveTo": 0 the file (the
// default), 1 the tags, 2 both. The sync editor's save and the found lyrics of a lookup follow it.
#include <string>
#include <vector>

#include "lyrics/lyrics_search.h"

namespace vl {

enum class LyricsSavePlace { kFile = 0, kTags = 1, kFileAndTags = 2 };

LyricsSavePlace LoadLyricsSavePlace();
bool SaveLyricsSavePlace(LyricsSavePlace place);

inline bool SavesToFile(LyricsSavePlace place) { return place != LyricsSavePlace::kTags; }
inline bool SavesToTags(LyricsSavePlace place) { return place != LyricsSavePlace::kFile; }

// Found lyrics (a lyric file's bytes) stored for the song at musicPath as place says: the file
// at the first usable target (StoreLyricFile), the song's tags, or both. A song whose tags
// cannot take them gets the file instead, so that found lyrics are never dropped; with both,
// the file stored counts and a tag refusal is said in *error. stored names the file, or the
// song when only its tags took them.
LyricsOutcome StoreFoundLyrics(const std::string& bytes, const std::wstring& musicPath,
                               const std::vector<std::wstring>& targets, LyricsSavePlace place, std::wstring* stored,
                               std::string* error);

}  // namespace vl

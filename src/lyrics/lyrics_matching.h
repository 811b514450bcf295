#pragma once
// Which of a provider's records belongs to the playing song. Titles and artists are compared
// normalised: case and accents aside, "feat." parts and bracketed or dashed suffixes such as
// "(Remastered 2011)" or "- Live" dropped, punctuation ignored. Lengths must agree within 2 s
// where both are known; synced lyrics win over plain ones, plain over "instrumental".
#include <string>
#include <vector>

#include "lyrics/lyrics_search.h"
#include "ui/playlist.h"

namespace vl {

struct LyricsTrack {
    std::wstring artist, title, album;
    double seconds = -1.0;  // < 0 when unknown
};

constexpr double kLengthToleranceSeconds = 2.0;

// From the entry's tags, else from an "Artist - Title" file name (the extension dropped); the
// length from the entry's track info (0 = unknown).
LyricsTrack TrackForEntry(const PlaylistEntry& entry);

std::wstring NormalisedTitle(const std::wstring& title);
// What a provider's search is asked for: the title without "feat." parts and version suffixes,
// the artist without its guests; case and accents kept.
std::wstring SearchTitle(const std::wstring& title);
std::wstring SearchArtist(const std::wstring& artist);
std::wstring NormalisedArtist(const std::wstring& artist);

// A record that can be stored: lyrics of either kind, instrumental, or a lyric file address.
bool HitHasLyrics(const LyricsHit& hit);
// The index of the hit to take for track, -1 when none fits.
int ChooseHit(const std::vector<LyricsHit>& hits, const LyricsTrack& track);
// For people to choose from: the hits nearest to the length first (seconds > 0), those of
// unknown length last, the providers' order kept among equals.
void OrderByLength(std::vector<LyricsHit>& hits, double seconds);

}  // namespace vl

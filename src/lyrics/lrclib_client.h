#pragma once
// The JSON lyrics API of LRCLIB (and of versolune-lyricsd): GET /api/get with the song's
// title, artist, album and length answers one record or 404; GET /api/search answers a list.
// Records become LyricsHit rows with their lyrics inside (record = true).
//
// Outcomes are the search client's: 0, IDS_LYRICS_NO_HITS (404, an empty list) or
// IDS_LYRICS_NO_CONNECTION (no answer, an error status, a body that is no JSON or too large).
// Synchronous; Cancel from any thread.
#include <string>
#include <vector>

#include "lyrics/lyrics_matching.h"
#include "lyrics/lyrics_search.h"

namespace vl {

constexpr size_t kMaxJsonAnswerBytes = 4u << 20;

// %-escapes the UTF-8 bytes of a query value (letters, digits and "-._~" stay).
std::string EscapeJsonQuery(const std::wstring& value);
// The rows of an answer body: an object (one record) or a list of them. False when the body
// is no JSON of that shape; records without a title are skipped.
bool ParseLrclibAnswer(const std::string& body, std::vector<LyricsHit>& hits);

class LrclibClient {
public:
    explicit LrclibClient(std::wstring base);
    void SetTimeouts(const HttpTimeouts& timeouts) { http_.SetTimeouts(timeouts); }

    // The record for exactly this song (artist and title needed; the length when known).
    int Get(const LyricsTrack& track, LyricsHit& hit);
    // Records for the title (and the artist when given; else the title is asked for anywhere).
    int Search(const std::wstring& artist, const std::wstring& title, std::vector<LyricsHit>& hits);

    void Cancel() { http_.Cancel(); }
    bool IsCancelled() const { return http_.IsCancelled(); }
    const std::string& LastError() const { return error_.empty() ? http_.LastError() : error_; }

private:
    int Ask(const std::string& pathAndQuery, std::vector<LyricsHit>& hits);

    std::wstring base_;
    LyricsSearchClient http_;  // its plain fetches carry the requests
    std::string error_;
};

}  // namespace vl

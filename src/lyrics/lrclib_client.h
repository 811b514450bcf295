#pragma once
// The JSON lyrics API of LRCLIB (and of versolune-lyricsd): GET /api/get with the song's
// title, artist, album and length answers one record or 404; GET /api/search answers a list.
// Records become LyricsHit rows with their lyrics inside (record = true).
//
// Outcomes: kOk, kNoHits (404, 400, an empty list) or kNoConnection (no answer, another error
// status, a body that is no JSON or too large). Synchronous; Cancel from any thread.
#include <string>
#include <vector>

#include "lyrics/lyrics_provider.h"

namespace vl {

constexpr size_t kMaxJsonAnswerBytes = 4u << 20;

// %-escapes the UTF-8 bytes of a query value (letters, digits and "-._~" stay).
std::string EscapeJsonQuery(const std::wstring& value);
// The rows of an answer body: an object (one record) or a list of them. False when the body
// is no JSON of that shape; records without a title are skipped.
bool ParseLrclibAnswer(const std::string& body, std::vector<LyricsHit>& hits);

class LrclibClient final : public LyricsProvider {
public:
    explicit LrclibClient(std::wstring base);
    void SetTimeouts(const HttpTimeouts& timeouts) override { http_.SetTimeouts(timeouts); }

    // The record for exactly this song: asked only with its artist, title and length known.
    LyricsOutcome Get(const LyricsTrack& track, LyricsHit& hit) override;
    LyricsOutcome Search(const std::wstring& artist, const std::wstring& title,
                         std::vector<LyricsHit>& hits) override;
    // Records carry their lyrics: nothing is asked.
    LyricsOutcome Fetch(const LyricsHit& hit, std::string& bytes) override;

    void Cancel() override { http_.Cancel(); }
    bool IsCancelled() const { return http_.IsCancelled(); }
    std::string LastError() const override { return error_.empty() ? http_.LastError() : error_; }

private:
    LyricsOutcome Ask(const std::string& pathAndQuery, std::vector<LyricsHit>& hits);

    std::wstring base_;
    LyricsSearchClient http_;  // its plain fetches carry the requests
    std::string error_;
};

}  // namespace vl

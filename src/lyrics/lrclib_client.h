#pragma once
// The JSON lyrics API of LRCLIB (and of versolune-lyricsd): GET /api/get with the song's
// title, artist, album and length answers one record or 404; GET /api/search answers a list.
// Records become LyricsHit rows with their lyrics inside (record = true).
//
// Publishing: POST /api/request-challenge answers a prefix and a target, the challenge is
// solved here (publish_challenge_solver.h), POST /api/publish carries the record with
// "X-Publish-Token: PREFIX:NONCE", and the record is then read back by /api/get.
//
// Outcomes: kOk, kNoHits (404, 400, an empty list) or kNoConnection (no answer, another error
// status, a body that is no JSON or too large). Synchronous; Cancel from any thread.
#include <string>
#include <vector>

#include "lyrics/lyrics_provider.h"
#include "lyrics/publish_challenge_solver.h"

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
    void SetTimeouts(const HttpTimeouts& timeouts) override {
        timeouts_ = timeouts;
        http_.SetTimeouts(timeouts);
    }

    // The record for exactly this song: asked only with its artist, title and length known.
    LyricsOutcome Get(const LyricsTrack& track, LyricsHit& hit) override;
    LyricsOutcome Search(const std::wstring& artist, const std::wstring& title,
                         std::vector<LyricsHit>& hits) override;
    // Records carry their lyrics: nothing is asked.
    LyricsOutcome Fetch(const LyricsHit& hit, std::string& bytes) override;

    bool CanPublish() const override { return true; }
    // True when the service stored the record (201); message then says whether /api/get
    // reads back what was sent.
    bool Publish(const PublishRecord& record, std::string& message) override;

    void Cancel() override {
        solver_.cancel = true;
        http_.Cancel();
    }
    bool IsCancelled() const { return http_.IsCancelled(); }
    double BusyFor() const override { return http_.BusyFor(); }
    std::string LastError() const override { return error_.empty() ? http_.LastError() : error_; }

private:
    LyricsOutcome Ask(const std::string& pathAndQuery, std::vector<LyricsHit>& hits);
    bool Post(const std::string& path, const std::string& body, const std::string& token, long& status,
              std::string& answer, std::string& message);
    std::string ReadBack(const PublishRecord& record);

    std::wstring base_;
    LyricsSearchClient http_;  // its plain fetches carry the requests
    std::string error_;
    HttpTimeouts timeouts_;
    ChallengeSolver solver_;
};

}  // namespace vl

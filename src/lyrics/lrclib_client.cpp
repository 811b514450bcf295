/*
 * Speaks the LRCLIB-style JSON API: it builds escaped GET queries, parses answers into LyricsHit
 * rows that carry their lyrics, and publishes a record through a challenge exchange. Get and
 * Search both go through Ask, which fetches, parses and makes record addresses absolute, and Fetch
 * reads a hit's lyrics via FetchHitBytes. Publish checks the record, asks for a challenge, solves
 * it, posts the record with the token and then calls ReadBack, which reuses Get to compare what
 * the service stored. Cancel sets both the solver's flag and the HTTP client's flag, and Post
 * checks the client's flag before sending.
 */
#include "lyrics/lrclib_client.h"

#include <cmath>

#include "lyrics/lyrics_publish.h"
#include "platform/http_post.h"
#include "platform/json_reader.h"
#include "platform/text.h"

namespace vl {

namespace {

// These are the RFC 3986 unreserved characters; every other byte is percent-escaped.
bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool ReadRecord(const JsonValue& v, LyricsHit& hit) {
    if (v.type != JsonValue::kObject) return false;
    // The hit is reset so that fields from a previous record cannot carry over, since
    // ParseLrclibAnswer reuses one LyricsHit for every item.
    hit = LyricsHit();
    hit.record = true;
    hit.song = Utf8ToWide(v.TextOf("trackName"));
    // The title falls back to name when trackName is missing or empty; a record with neither is
    // rejected by the final check.
    if (hit.song.empty()) hit.song = Utf8ToWide(v.TextOf("name"));
    hit.singer = Utf8ToWide(v.TextOf("artistName"));
    hit.album = Utf8ToWide(v.TextOf("albumName"));
    double seconds = v.NumberOf("duration", -1.0);
    // A missing, non-finite, zero or negative duration becomes -1.
    hit.seconds = std::isfinite(seconds) && seconds > 0 ? seconds : -1.0;
    hit.instrumental = v.FlagOf("instrumental");
    hit.synced = v.TextOf("syncedLyrics");
    hit.plain = v.TextOf("plainLyrics");
    double id = v.NumberOf("id", -1.0);
    // Only a non-negative id below 1e15 gets an address, which keeps the cast to long long exact.
    // For example, id 42 gives /api/get/42, which Ask then makes absolute.
    if (id >= 0 && id < 1e15) hit.address = L"/api/get/" + std::to_wstring(static_cast<long long>(id));
    return !hit.song.empty();
}

}  // namespace

std::string EscapeJsonQuery(const std::wstring& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The UTF-8 bytes are escaped one by one, so 'é' becomes %C3%A9 and a space becomes %20.
    for (unsigned char c : WideToUtf8(value)) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool ParseLrclibAnswer(const std::string& body, std::vector<LyricsHit>& hits) {
    hits.clear();
    JsonValue root;
    if (!ParseJson(body, root)) return false;
    LyricsHit hit;
    // A single object, the /api/get answer, counts as parsed even when its record is skipped; the
    // list is then empty and Ask answers kNoHits.
    if (root.type == JsonValue::kObject) {
        if (ReadRecord(root, hit)) hits.push_back(hit);
        return true;
    }
    if (root.type != JsonValue::kArray) return false;
    for (const JsonValue& item : root.items)
        if (ReadRecord(item, hit)) hits.push_back(hit);
    return true;
}

// Trailing slashes are dropped so that base_ followed by a path starting with '/' never doubles
// the slash.
LrclibClient::LrclibClient(std::wstring base) : base_(std::move(base)) {
    while (!base_.empty() && base_.back() == L'/') base_.pop_back();
}

LyricsOutcome LrclibClient::Ask(const std::string& pathAndQuery, std::vector<LyricsHit>& hits) {
    error_.clear();
    hits.clear();
    std::string body;
    long status = 0;
    if (!http_.FetchBody(base_ + Utf8ToWide(pathAndQuery), kMaxJsonAnswerBytes, body, &status)) {
        // Not there, or a question it cannot take (a title without letters): not known.
        if (status == 404 || status == 400) return LyricsOutcome::kNoHits;
        return LyricsOutcome::kNoConnection;
    }
    // A body that is JSON but neither an object nor an array is reported like a connection
    // failure, with its own error text.
    if (!ParseLrclibAnswer(body, hits)) {
        error_ = "the answer is no lyrics record";
        return LyricsOutcome::kNoConnection;
    }
    // Record addresses come back relative, as /api/get/ID, and base_ is prefixed here so later
    // fetches get full URLs.
    for (LyricsHit& h : hits)
        if (!h.address.empty()) h.address = base_ + h.address;
    return hits.empty() ? LyricsOutcome::kNoHits : LyricsOutcome::kOk;
}

LyricsOutcome LrclibClient::Get(const LyricsTrack& track, LyricsHit& hit) {
    // Without an artist, a title or a positive length no request is made, and the answer is
    // kNoHits; an empty album is still sent as an empty album_name.
    if (track.artist.empty() || track.title.empty() || track.seconds <= 0) return LyricsOutcome::kNoHits;
    std::string query = "/api/get?track_name=" + EscapeJsonQuery(track.title) +
                        "&artist_name=" + EscapeJsonQuery(track.artist) +
                        "&album_name=" + EscapeJsonQuery(track.album);
    // The length is rounded to whole seconds, so 215.6 s is sent as duration=216.
    if (track.seconds > 0) query += "&duration=" + std::to_string(std::lround(track.seconds));
    std::vector<LyricsHit> hits;
    LyricsOutcome result = Ask(query, hits);
    // kOk implies at least one hit, so hits[0] exists; only the first record is kept.
    if (result == LyricsOutcome::kOk) hit = hits[0];
    return result;
}

LyricsOutcome LrclibClient::Search(const std::wstring& artist, const std::wstring& title, std::vector<LyricsHit>& hits) {
    // With no artist, the free-text q parameter carries the title alone; otherwise title and
    // artist go in separate fields.
    std::string query = artist.empty() ? "/api/search?q=" + EscapeJsonQuery(title)
                                       : "/api/search?track_name=" + EscapeJsonQuery(title) +
                                             "&artist_name=" + EscapeJsonQuery(artist);
    return Ask(query, hits);
}

LyricsOutcome LrclibClient::Fetch(const LyricsHit& hit, std::string& bytes) {
    error_.clear();
    return FetchHitBytes(http_, hit, bytes, error_);
}

bool LrclibClient::Post(const std::string& path, const std::string& body, const std::string& token, long& status,
                        std::string& answer, std::string& message) {
    // A cancel made before the request returns at once without sending; during the request, the
    // solver's cancel flag is what HttpPost watches.
    if (http_.IsCancelled()) {
        message = "cancelled";
        return false;
    }
    std::vector<std::string> headers = {"User-Agent: " + LyricsUserAgent()};
    // An empty token leaves the header out, as for the challenge request.
    if (!token.empty()) headers.push_back("X-Publish-Token: " + token);
    HttpPostResult result;
    // False here means the request itself failed; an error status still returns true with status
    // set, and the caller judges it.
    if (!HttpPost(WideToUtf8(base_) + path, "application/json", body, "", "", result, timeouts_, headers,
                  &solver_.cancel)) {
        message = result.error;
        return false;
    }
    status = result.status;
    answer = std::move(result.body);
    return true;
}

bool LrclibClient::Publish(const PublishRecord& record, std::string& message) {
    error_.clear();
    // A non-empty refusal from PublishRecordRefusal stops publishing before any request is sent.
    message = PublishRecordRefusal(record);
    if (!message.empty()) return false;
    long status = 0;
    std::string answer;
    if (!Post("/api/request-challenge", "", "", status, answer, message)) return false;
    JsonValue challenge;
    if (status != 200) {
        message = "no challenge: " + PublishAnswerText(status, answer);
        return false;
    }
    if (!ParseJson(answer, challenge) || challenge.type != JsonValue::kObject) {
        message = "the challenge does not read";
        return false;
    }
    const std::string prefix = challenge.TextOf("prefix");
    std::string nonce;
    solver_.progress = publishProgress_;
    // The nonce found for this prefix and target becomes the token PREFIX:NONCE for the publish
    // request.
    switch (solver_.Solve(prefix, challenge.TextOf("target"), nonce)) {
        case SolveResult::kSolved:
            break;
        case SolveResult::kCancelled:
            message = "cancelled";
            return false;
        case SolveResult::kBadChallenge:
            message = "the challenge does not read";
            return false;
    }
    if (!Post("/api/publish", PublishRecordJson(record), prefix + ":" + nonce, status, answer, message)) return false;
    // Only 201 counts as stored; any other status returns the service's answer text as the
    // message.
    if (status != 201) {
        message = PublishAnswerText(status, answer);
        return false;
    }
    // Publishing has already succeeded at this point; ReadBack only chooses the message, and true
    // is returned whatever it finds.
    message = ReadBack(record);
    return true;
}

std::string LrclibClient::ReadBack(const PublishRecord& record) {
    LyricsTrack track{record.artist, record.track, record.album, record.duration};
    LyricsHit hit;
    const LyricsOutcome got = Get(track, hit);
    // A read-back that finds nothing, or fails, still reports publication, along with the reason.
    if (got == LyricsOutcome::kNoHits) return "published, but the service does not find the record by its names and length";
    if (got != LyricsOutcome::kOk) return "published, but the record could not be read back: " + LastError();
    // The services keep a text's last line end or not: compared without it.
    const bool same =
        record.instrumental
            ? hit.plain.empty() && hit.synced.empty()
            : WithoutTrailingLineEnds(hit.plain) == WithoutTrailingLineEnds(WideToUtf8(record.plainLyrics)) &&
                  WithoutTrailingLineEnds(hit.synced) == WithoutTrailingLineEnds(WideToUtf8(record.syncedLyrics));
    // Instrumental records match only when the service holds no lyrics at all; other records
    // compare the plain and synced texts after dropping trailing line ends.
    return same ? "published; the record reads back as sent"
                : "published, but the record reads back different lyrics from those sent";
}

// The client is built from the URL alone.
std::unique_ptr<LyricsProvider> MakeLrclibLyricsProvider(const std::wstring& url, const LyricsAccount&) {
    return std::make_unique<LrclibClient>(url);
}

}  // namespace vl

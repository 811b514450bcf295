/*
 * Supplies the default Get and Publish of LyricsProvider, which report no hits or a refusal
 * without any request, and turns a hit into lyric file bytes: from a record's own text, or from
 * the file at its address.
 */
#include "lyrics/lyrics_provider.h"

#include "platform/text.h"

namespace vl {

LyricsOutcome LyricsProvider::Get(const LyricsTrack&, LyricsHit&) { return LyricsOutcome::kNoHits; }

bool LyricsProvider::Publish(const PublishRecord&, std::string& message) {
    message = "this lyrics provider does not take shared lyrics";
    return false;
}

std::string LyricFileBytesOf(const LyricsHit& hit) {
    // Synced text wins over plain text; a record with neither becomes a single line tagged at
    // zero, so the pane shows the instrumental line at the start.
    std::wstring text = !hit.synced.empty() ? Utf8ToWide(hit.synced)
                        : !hit.plain.empty() ? Utf8ToWide(hit.plain)
                                             : std::wstring(L"[00:00.00]") + kInstrumentalLine + L"\n";
    return std::string("\xFF\xFE", 2) + WideToUtf16Le(text);
}

LyricsOutcome FetchHitBytes(LyricsSearchClient& http, const LyricsHit& hit, std::string& bytes, std::string& error) {
    bytes.clear();
    if (!hit.record) {
        LyricsOutcome result = http.FetchLyricFile(hit.address, bytes);
        if (result != LyricsOutcome::kOk) error = http.LastError();
        return result;
    }
    // A record only reaches this check when it is not fetched, so it needs text of its own;
    // without it the call fails as kNoConnection.
    if (!HitHasLyrics(hit)) {
        error = "the record has no lyrics";
        return LyricsOutcome::kNoConnection;
    }
    bytes = LyricFileBytesOf(hit);
    return LyricsOutcome::kOk;
}

}  // namespace vl

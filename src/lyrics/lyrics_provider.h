#pragma once
// One place lyrics are looked up in, behind one interface. The lookup (lyrics_lookup.h) asks
// the providers of the user's list in turn and never asks which kind one is: each kind is one
// file (its class and its factory) and one row in the table of kinds (lyrics_providers.cpp).
//
// Every call is synchronous on the calling thread; Cancel may come from any other thread, and
// the call in progress then ends soon with kNoConnection.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lyrics/lyrics_matching.h"
#include "lyrics/lyrics_search.h"

namespace vl {

struct PublishRecord;

// The text an instrumental record is stored as, so that the pane says so.
constexpr const wchar_t* kInstrumentalLine = L"\u266A Instrumental \u266A";

class LyricsProvider {
public:
    virtual ~LyricsProvider() = default;

    virtual void SetTimeouts(const HttpTimeouts& timeouts) = 0;
    // The hits for a title, and the artist when given (else the title is asked for anywhere).
    virtual LyricsOutcome Search(const std::wstring& artist, const std::wstring& title,
                                 std::vector<LyricsHit>& hits) = 0;
    // The one record of exactly this song (its names and length), asked before a search.
    // kNoHits without a request where the kind has no such question or the track tells too
    // little to ask it.
    virtual LyricsOutcome Get(const LyricsTrack& track, LyricsHit& hit);
    // The bytes of the lyric file of one of its hits.
    virtual LyricsOutcome Fetch(const LyricsHit& hit, std::string& bytes) = 0;
    // Sharing lyrics with the provider; a kind that cannot refuses (CanPublish false).
    virtual bool CanPublish() const { return false; }
    // True when the provider stored the record; message says what happened, for people.
    virtual bool Publish(const PublishRecord& record, std::string& message);
    // Told, on the publishing thread, how far a long publish has come (the hashes of its
    // challenge tried so far); kinds whose publish is one request never call it.
    void SetPublishProgress(std::function<void(uint64_t worked)> progress) { publishProgress_ = std::move(progress); }
    // An address the provider learns on its first request and may keep between lookups, so
    // that its owner can store it (the classic search address); null where it keeps none.
    virtual std::wstring* KeptAddress() { return nullptr; }

    virtual void Cancel() = 0;
    // When the last call failed because the provider refused it as one too many (HTTP 429):
    // the seconds it asked to be left alone; -1 otherwise.
    virtual double BusyFor() const { return -1; }
    // Why the last call failed, for people.
    virtual std::string LastError() const = 0;

protected:
    std::function<void(uint64_t worked)> publishProgress_;
};

// The bytes of the lyric file for a record: its synced lyrics, else its plain ones, else the
// instrumental line; UTF-16LE after a byte-order mark, so the file reads the same in every
// code page.
std::string LyricFileBytesOf(const LyricsHit& hit);
// A hit's lyric file: a record's own lyrics, else the file at its address fetched by http.
LyricsOutcome FetchHitBytes(LyricsSearchClient& http, const LyricsHit& hit, std::string& bytes, std::string& error);

}  // namespace vl

#pragma once
// Looks lyrics up over the ordered list of providers, for the automatic lookup, the search
// dialog and versolune-play --download-lyrics.
//
// Find asks each provider in turn for the one song (lrclib: get first, then search; classic:
// its search) and takes the first record that fits (ChooseHit). It is a miss only when every
// provider answered and none had it; a provider that could not be reached makes it a failure,
// which is not remembered. Synchronous; Cancel from any thread ends the call in progress soon.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lyrics/lrclib_client.h"
#include "lyrics/lyrics_matching.h"
#include "lyrics/lyrics_providers.h"
#include "lyrics/lyrics_search.h"

namespace vl {

enum class LookupResult { kFound, kMiss, kFailed, kCancelled };

// The text an instrumental record is stored as, so that the pane says so.
constexpr const wchar_t* kInstrumentalLine = L"\u266A Instrumental \u266A";

// The bytes of the lyric file for a record: its synced lyrics, else its plain ones, else the
// instrumental line; UTF-16LE after a byte-order mark, so the file reads the same in every
// code page.
std::string LyricFileBytesOf(const LyricsHit& hit);
// The lines the sync editor takes from a found hit: a record's plain lyrics (lines to stamp),
// else its synced ones; a classic hit's file (bytes) as it reads. Empty for an instrumental.
std::wstring LyricsTextToSync(const LyricsHit& hit, const std::string& bytes);

class LyricsLookup {
public:
    explicit LyricsLookup(std::vector<LyricsProvider> providers, LyricsAccount account = LyricsAccount());
    ~LyricsLookup();
    void SetTimeouts(const HttpTimeouts& timeouts) { timeouts_ = timeouts; }

    LookupResult Find(const LyricsTrack& track, LyricsHit& hit, std::string& bytes);

    // The dialog: the hits of every provider in the list's order (each hit's provider set).
    // 0; IDS_LYRICS_NO_HITS; IDS_LYRICS_NO_CONNECTION when no provider answered.
    int Search(const std::wstring& singer, const std::wstring& title, std::vector<LyricsHit>& hits);
    // The bytes to store for a hit: 0 or IDS_LYRICS_NO_CONNECTION.
    int Fetch(const LyricsHit& hit, std::string& bytes);

    // The search address of the first classic provider, kept between searches (the dialog
    // keeps it in the "SearchURL" setting); emptied when its search request failed.
    void SetClassicSearchUrl(const std::wstring& url) { classicSearchUrl_ = url; }
    const std::wstring& ClassicSearchUrl() const { return classicSearchUrl_; }

    void Cancel();
    bool IsCancelled() const { return cancelled_; }
    // Why the last provider that failed did, for people.
    const std::string& LastError() const { return error_; }
    const std::vector<LyricsProvider>& Providers() const { return providers_; }

private:
    struct Client;
    Client& ClientFor(size_t index);
    int SearchOne(size_t index, const std::wstring& singer, const std::wstring& title, std::vector<LyricsHit>& hits);
    int FindOne(size_t index, const LyricsTrack& track, LyricsHit& hit, std::string& bytes);

    std::vector<LyricsProvider> providers_;
    LyricsAccount account_;
    HttpTimeouts timeouts_;
    std::mutex clientsLock_;  // Cancel reaches the clients from another thread
    std::vector<std::unique_ptr<Client>> clients_;
    std::vector<std::wstring> searchUrls_;  // of the classic providers after the first
    std::wstring classicSearchUrl_;
    std::atomic<bool> cancelled_{false};
    std::string error_;
};

}  // namespace vl

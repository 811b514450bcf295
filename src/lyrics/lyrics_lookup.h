#pragma once
// Looks lyrics up over the ordered list of providers, for the automatic lookup, the search
// dialog and versolune-play --download-lyrics.
//
// Find asks each provider in turn for the one song (its Get first, then its search) and takes
// the first record that fits (ChooseHit). It is a miss only when every provider answered and
// none had it; a provider that could not be reached makes it a failure, which is not
// remembered. Synchronous; Cancel from any thread ends the call in progress soon.
//
// Every request passes the provider gate (provider_gate.h): a provider that answers 429 is
// left alone as long as it asks and then asked again, a few times at most.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lyrics/lyrics_matching.h"
#include "lyrics/lyrics_providers.h"
#include "lyrics/lyrics_search.h"
#include "lyrics/provider_gate.h"

namespace vl {

enum class LookupResult { kFound, kMiss, kFailed, kCancelled };

// The lines the sync editor takes from a found hit: a record's plain lyrics (lines to stamp),
// else its synced ones; a classic hit's file (bytes) as it reads. Empty for an instrumental.
std::wstring LyricsTextToSync(const LyricsHit& hit, const std::string& bytes);

class LyricsLookup {
public:
    explicit LyricsLookup(std::vector<LyricsProviderEntry> providers, LyricsAccount account = LyricsAccount());
    ~LyricsLookup();
    void SetTimeouts(const HttpTimeouts& timeouts);
    // Lookups that run side by side over the same providers share one gate; each has its own
    // until then.
    void ShareGate(std::shared_ptr<ProviderGate> gate) { gate_ = std::move(gate); }

    LookupResult Find(const LyricsTrack& track, LyricsHit& hit, std::string& bytes);

    // The dialog: the hits of every provider in the list's order (each hit's provider set).
    // kOk; kNoHits; kNoConnection when no provider answered.
    LyricsOutcome Search(const std::wstring& singer, const std::wstring& title, std::vector<LyricsHit>& hits);
    // The bytes to store for a hit, by the provider that gave it: kOk or kNoConnection.
    LyricsOutcome Fetch(const LyricsHit& hit, std::string& bytes);

    // The address the first provider that keeps one learnt (LyricsProvider::KeptAddress), kept
    // between searches by the caller (the dialog's "SearchURL" setting); emptied when its
    // search request failed.
    void SetKeptAddress(const std::wstring& url);
    std::wstring KeptAddress() const;

    void Cancel();
    bool IsCancelled() const { return cancelled_; }
    // Why the last provider that failed did, for people.
    const std::string& LastError() const { return error_; }
    const std::vector<LyricsProviderEntry>& Providers() const { return entries_; }

private:
    LyricsOutcome SearchOne(size_t index, const std::wstring& singer, const std::wstring& title,
                            std::vector<LyricsHit>& hits);
    LyricsOutcome FindOne(size_t index, const LyricsTrack& track, LyricsHit& hit, std::string& bytes);
    // One request to the provider of index through the gate, asked again after a 429.
    LyricsOutcome Ask(size_t index, const std::function<LyricsOutcome(LyricsProvider&)>& request);
    void NoteFailure(size_t index);
    std::wstring* KeptAddressSlot() const;

    std::vector<LyricsProviderEntry> entries_;
    // One for each entry (null for a kind not known), made at once so that Cancel reaches them
    // all from any thread.
    std::vector<std::unique_ptr<LyricsProvider>> providers_;
    std::shared_ptr<ProviderGate> gate_ = std::make_shared<ProviderGate>();
    HttpTimeouts timeouts_;
    std::wstring keptAddress_;  // when no provider keeps one
    std::atomic<bool> cancelled_{false};
    std::string error_;
};

}  // namespace vl

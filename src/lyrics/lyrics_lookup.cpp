/*
 * Sends lyrics requests to an ordered list of providers, built once in the constructor and skipped
 * where null. Each request goes through Ask, which holds the shared gate around the call and
 * repeats it while the provider reports itself busy. Search merges the hits of every provider,
 * while Find goes provider by provider (Get, else a search filtered by ChooseHit, then Fetch) and
 * stops at the first kOk. Cancel sets a flag that the loops check between providers, and nothing
 * here clears it.
 */
#include "lyrics/lyrics_lookup.h"

#include "lyrics/lyric_charset.h"
#include "platform/text.h"

namespace vl {

std::wstring LyricsTextToSync(const LyricsHit& hit, const std::string& bytes) {
    // A classic hit's bytes are a lyric file to decode. A record's text is UTF-8, and its plain
    // lyrics are preferred over its synced ones.
    if (!hit.record) return LyricFileText(bytes);
    return Utf8ToWide(!hit.plain.empty() ? hit.plain : hit.synced);
}

LyricsLookup::LyricsLookup(std::vector<LyricsProviderEntry> providers, LyricsAccount account)
    : entries_(std::move(providers)) {
    // providers_ stays index-aligned with entries_, because NoteFailure and the hit's provider
    // field index both vectors the same way.
    for (const LyricsProviderEntry& entry : entries_) providers_.push_back(MakeLyricsProvider(entry, account));
}

LyricsLookup::~LyricsLookup() = default;

void LyricsLookup::SetTimeouts(const HttpTimeouts& timeouts) {
    timeouts_ = timeouts;
    for (auto& p : providers_)
        if (p) p->SetTimeouts(timeouts);
}

std::wstring* LyricsLookup::KeptAddressSlot() const {
    for (const auto& p : providers_)
        if (std::wstring* slot = p ? p->KeptAddress() : nullptr) return slot;
    return nullptr;
}

void LyricsLookup::SetKeptAddress(const std::wstring& url) {
    keptAddress_ = url;
    // keptAddress_ is set as well, so that KeptAddress can still return it when no provider offers
    // a slot.
    if (std::wstring* slot = KeptAddressSlot()) *slot = url;
}

std::wstring LyricsLookup::KeptAddress() const {
    const std::wstring* slot = KeptAddressSlot();
    return slot ? *slot : keptAddress_;
}

void LyricsLookup::Cancel() {
    cancelled_ = true;
    for (auto& p : providers_)
        if (p) p->Cancel();
}

namespace {

// A provider that still refuses after this many pauses counts as not answering.
constexpr int kMostRefusals = 6;

}  // namespace

LyricsOutcome LyricsLookup::Ask(size_t index, const std::function<LyricsOutcome(LyricsProvider&)>& request) {
    LyricsProvider& p = *providers_[index];
    // If Enter fails, the request is not sent. BusyFor is asked only after kNoConnection, and a
    // negative value means a plain failure rather than a refusal. Leave follows every successful
    // Enter. At refusals = 5 the test 5 + 1 >= 6 returns, so at most six requests are sent.
    for (int refusals = 0;; ++refusals) {
        if (!gate_->Enter(index, cancelled_)) return LyricsOutcome::kNoConnection;
        const LyricsOutcome result = request(p);
        const double busy = result == LyricsOutcome::kNoConnection ? p.BusyFor() : -1;
        if (busy >= 0) gate_->Refused(index, busy);
        gate_->Leave(index);
        if (busy < 0 || cancelled_ || refusals + 1 >= kMostRefusals) return result;
    }
}

void LyricsLookup::NoteFailure(size_t index) {
    error_ = WideToUtf8(entries_[index].url) + ": " + providers_[index]->LastError();
}

LyricsOutcome LyricsLookup::SearchOne(size_t index, const std::wstring& singer, const std::wstring& title,
                                      std::vector<LyricsHit>& hits) {
    LyricsOutcome result =
        Ask(index, [&](LyricsProvider& p) { return p.Search(singer, title, hits); });
    if (result == LyricsOutcome::kNoConnection) NoteFailure(index);
    // The index is stamped on each hit so that Fetch later sends the hit back to the same
    // provider.
    for (LyricsHit& h : hits) h.provider = static_cast<int>(index);
    return result;
}

LyricsOutcome LyricsLookup::Search(const std::wstring& singer, const std::wstring& title,
                                   std::vector<LyricsHit>& hits) {
    hits.clear();
    error_.clear();
    bool answered = false;
    for (size_t i = 0; i < providers_.size() && !cancelled_; ++i) {
        if (!providers_[i]) continue;
        std::vector<LyricsHit> some;
        // A provider answering kNoHits still counts as answered, so when every provider answered,
        // an empty result is kNoHits rather than kNoConnection.
        if (SearchOne(i, singer, title, some) != LyricsOutcome::kNoConnection) answered = true;
        hits.insert(hits.end(), some.begin(), some.end());
    }
    if (!hits.empty()) return LyricsOutcome::kOk;
    // If providers exist but all are null, the result is kNoConnection with an empty error.
    if (providers_.empty()) error_ = "no lyrics provider is set";
    return answered ? LyricsOutcome::kNoHits : LyricsOutcome::kNoConnection;
}

LyricsOutcome LyricsLookup::Fetch(const LyricsHit& hit, std::string& bytes) {
    bytes.clear();
    // The hit's index must be in range and point to a non-null provider. Otherwise a temporary
    // client with the stored timeouts fetches the hit.
    const bool known = hit.provider >= 0 && static_cast<size_t>(hit.provider) < providers_.size() &&
                       providers_[hit.provider];
    if (!known) {
        // A hit from a list that is gone: its own lyrics, or the file at its address.
        LyricsSearchClient http;
        http.SetTimeouts(timeouts_);
        return FetchHitBytes(http, hit, bytes, error_);
    }
    LyricsOutcome result = Ask(hit.provider, [&](LyricsProvider& p) { return p.Fetch(hit, bytes); });
    if (result != LyricsOutcome::kOk) error_ = providers_[hit.provider]->LastError();
    return result;
}

LyricsOutcome LyricsLookup::FindOne(size_t index, const LyricsTrack& track, LyricsHit& hit, std::string& bytes) {
    LyricsOutcome got = Ask(index, [&](LyricsProvider& p) { return p.Get(track, hit); });
    if (got == LyricsOutcome::kNoConnection) {
        NoteFailure(index);
        return got;
    }
    // Both kNoHits and a kOk record without lyrics fall through to a search. The chosen hit then
    // replaces whatever Get wrote into hit.
    if (got == LyricsOutcome::kOk && HitHasLyrics(hit)) {
        hit.provider = static_cast<int>(index);
        return Fetch(hit, bytes);
    }
    std::vector<LyricsHit> hits;
    LyricsOutcome result = SearchOne(index, SearchArtist(track.artist), SearchTitle(track.title), hits);
    if (result != LyricsOutcome::kOk) return result;
    int chosen = ChooseHit(hits, track);
    if (chosen < 0) return LyricsOutcome::kNoHits;
    hit = hits[chosen];
    return Fetch(hit, bytes);
}

LookupResult LyricsLookup::Find(const LyricsTrack& track, LyricsHit& hit, std::string& bytes) {
    error_.clear();
    bool failed = false;
    if (track.title.empty()) return LookupResult::kMiss;
    for (size_t i = 0; i < providers_.size(); ++i) {
        // The flag is checked after FindOne as well, because a cancelled gate returns
        // kNoConnection, which must be reported as kCancelled rather than kFailed.
        if (cancelled_) return LookupResult::kCancelled;
        if (!providers_[i]) continue;
        LyricsOutcome result = FindOne(i, track, hit, bytes);
        if (cancelled_) return LookupResult::kCancelled;
        if (result == LyricsOutcome::kOk) return LookupResult::kFound;
        if (result == LyricsOutcome::kNoConnection) failed = true;
    }
    return failed ? LookupResult::kFailed : LookupResult::kMiss;
}

}  // namespace vl

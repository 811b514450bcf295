#include "lyrics/lyrics_lookup.h"

#include <mutex>

#include "lyrics/lyric_charset.h"
#include "platform/text.h"

namespace vl {

std::string LyricFileBytesOf(const LyricsHit& hit) {
    std::wstring text = !hit.synced.empty() ? Utf8ToWide(hit.synced)
                        : !hit.plain.empty() ? Utf8ToWide(hit.plain)
                                             : std::wstring(L"[00:00.00]") + kInstrumentalLine + L"\n";
    return std::string("\xFF\xFE", 2) + WideToUtf16Le(text);
}

std::wstring LyricsTextToSync(const LyricsHit& hit, const std::string& bytes) {
    if (!hit.record) return LyricFileText(bytes);
    return Utf8ToWide(!hit.plain.empty() ? hit.plain : hit.synced);
}

struct LyricsLookup::Client {
    LyricsSearchClient classic;
    std::unique_ptr<LrclibClient> lrclib;
};

LyricsLookup::LyricsLookup(std::vector<LyricsProvider> providers, LyricsAccount account)
    : providers_(std::move(providers)), account_(std::move(account)) {
    clients_.resize(providers_.size());
    searchUrls_.resize(providers_.size());
}

LyricsLookup::~LyricsLookup() = default;

LyricsLookup::Client& LyricsLookup::ClientFor(size_t index) {
    std::lock_guard<std::mutex> hold(clientsLock_);
    std::unique_ptr<Client>& c = clients_[index];
    if (!c) {
        c = std::make_unique<Client>();
        c->lrclib = std::make_unique<LrclibClient>(providers_[index].url);
        if (cancelled_) {
            c->classic.Cancel();
            c->lrclib->Cancel();
        }
    }
    c->classic.SetTimeouts(timeouts_);
    c->lrclib->SetTimeouts(timeouts_);
    return *c;
}

void LyricsLookup::Cancel() {
    std::lock_guard<std::mutex> hold(clientsLock_);
    cancelled_ = true;
    for (auto& c : clients_) {
        if (!c) continue;
        c->classic.Cancel();
        c->lrclib->Cancel();
    }
}

int LyricsLookup::SearchOne(size_t index, const std::wstring& singer, const std::wstring& title,
                            std::vector<LyricsHit>& hits) {
    const LyricsProvider& p = providers_[index];
    Client& c = ClientFor(index);
    int result;
    if (p.kind == LyricsProviderKind::kLrclib) {
        result = c.lrclib->Search(singer, title, hits);
        if (result == IDS_LYRICS_NO_CONNECTION) error_ = WideToUtf8(p.url) + ": " + c.lrclib->LastError();
    } else {
        // The first classic provider keeps its address where the caller wants it.
        bool first = true;
        for (size_t i = 0; i < index; ++i) first = first && providers_[i].kind != LyricsProviderKind::kClassic;
        std::wstring& url = first ? classicSearchUrl_ : searchUrls_[index];
        LyricsAccount account = account_;
        account.server = p.url;
        result = c.classic.Search(account, url, singer, title, hits);
        if (result == IDS_LYRICS_NO_CONNECTION) error_ = WideToUtf8(p.url) + ": " + c.classic.LastError();
    }
    for (LyricsHit& h : hits) h.provider = static_cast<int>(index);
    return result;
}

int LyricsLookup::Search(const std::wstring& singer, const std::wstring& title, std::vector<LyricsHit>& hits) {
    hits.clear();
    error_.clear();
    bool answered = false;
    for (size_t i = 0; i < providers_.size() && !cancelled_; ++i) {
        std::vector<LyricsHit> some;
        int result = SearchOne(i, singer, title, some);
        if (result != IDS_LYRICS_NO_CONNECTION) answered = true;
        hits.insert(hits.end(), some.begin(), some.end());
    }
    if (!hits.empty()) return 0;
    if (providers_.empty()) error_ = "no lyrics provider is set";
    return answered ? IDS_LYRICS_NO_HITS : IDS_LYRICS_NO_CONNECTION;
}

int LyricsLookup::Fetch(const LyricsHit& hit, std::string& bytes) {
    bytes.clear();
    if (hit.record) {
        if (!HitHasLyrics(hit)) {
            error_ = "the record has no lyrics";
            return IDS_LYRICS_NO_CONNECTION;
        }
        bytes = LyricFileBytesOf(hit);
        return 0;
    }
    size_t index = hit.provider >= 0 && static_cast<size_t>(hit.provider) < providers_.size() ? hit.provider : 0;
    if (providers_.empty()) {
        LyricsSearchClient client;
        client.SetTimeouts(timeouts_);
        int result = client.FetchLyricFile(hit.address, bytes);
        error_ = client.LastError();
        return result;
    }
    Client& c = ClientFor(index);
    int result = c.classic.FetchLyricFile(hit.address, bytes);
    if (result != 0) error_ = c.classic.LastError();
    return result;
}

int LyricsLookup::FindOne(size_t index, const LyricsTrack& track, LyricsHit& hit, std::string& bytes) {
    if (providers_[index].kind == LyricsProviderKind::kLrclib && !track.artist.empty() && track.seconds > 0) {
        Client& c = ClientFor(index);
        int result = c.lrclib->Get(track, hit);
        if (result == IDS_LYRICS_NO_CONNECTION) {
            error_ = WideToUtf8(providers_[index].url) + ": " + c.lrclib->LastError();
            return result;
        }
        if (result == 0 && HitHasLyrics(hit)) {
            hit.provider = static_cast<int>(index);
            return Fetch(hit, bytes);
        }
    }
    std::vector<LyricsHit> hits;
    int result = SearchOne(index, SearchArtist(track.artist), SearchTitle(track.title), hits);
    if (result != 0) return result;
    int chosen = ChooseHit(hits, track);
    if (chosen < 0) return IDS_LYRICS_NO_HITS;
    hit = hits[chosen];
    return Fetch(hit, bytes);
}

LookupResult LyricsLookup::Find(const LyricsTrack& track, LyricsHit& hit, std::string& bytes) {
    error_.clear();
    bool failed = false;
    if (track.title.empty()) return LookupResult::kMiss;
    for (size_t i = 0; i < providers_.size(); ++i) {
        if (cancelled_) return LookupResult::kCancelled;
        int result = FindOne(i, track, hit, bytes);
        if (cancelled_) return LookupResult::kCancelled;
        if (result == 0) return LookupResult::kFound;
        if (result == IDS_LYRICS_NO_CONNECTION) failed = true;
    }
    return failed ? LookupResult::kFailed : LookupResult::kMiss;
}

}  // namespace vl

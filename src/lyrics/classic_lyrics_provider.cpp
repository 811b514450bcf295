// The lyrics service's own protocol: the search address from its bootstrap page, searches
// answered in grave-accent lines, lyric files at the hits' addresses; it takes shared lyrics
// with the user's account (POST /api/publish).
#include <memory>

#include "lyrics/lyrics_provider.h"
#include "lyrics/lyrics_publish.h"

namespace vl {

namespace {

class ClassicLyricsProvider final : public LyricsProvider {
public:
    ClassicLyricsProvider(const std::wstring& url, const LyricsAccount& account) : account_(account) {
        account_.server = url;
    }

    void SetTimeouts(const HttpTimeouts& timeouts) override { client_.SetTimeouts(timeouts); }
    LyricsOutcome Search(const std::wstring& artist, const std::wstring& title,
                         std::vector<LyricsHit>& hits) override {
        error_.clear();
        return client_.Search(account_, searchUrl_, artist, title, hits);
    }
    LyricsOutcome Fetch(const LyricsHit& hit, std::string& bytes) override {
        error_.clear();
        return FetchHitBytes(client_, hit, bytes, error_);
    }
    bool CanPublish() const override { return true; }
    bool Publish(const PublishRecord& record, std::string& message) override {
        return PublishLyrics(account_, record, message);
    }
    std::wstring* KeptAddress() override { return &searchUrl_; }
    void Cancel() override { client_.Cancel(); }
    double BusyFor() const override { return client_.BusyFor(); }
    std::string LastError() const override { return error_.empty() ? client_.LastError() : error_; }

private:
    LyricsAccount account_;  // its server is the provider's address
    LyricsSearchClient client_;
    std::wstring searchUrl_;
    std::string error_;
};

}  // namespace

std::unique_ptr<LyricsProvider> MakeClassicLyricsProvider(const std::wstring& url, const LyricsAccount& account) {
    return std::make_unique<ClassicLyricsProvider>(url, account);
}

}  // namespace vl

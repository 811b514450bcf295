#pragma once
// A kind of lyrics provider the program does not have, made the way a new kind is: one class
// with its factory, and one row (RegisterShelfLyricsProvider) in the table of kinds. It answers
// from a shelf in memory, a record for the title "Shelf Song" and nothing else, and counts
// what it was asked.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "lyrics/lyrics_providers.h"

namespace vl::test {

inline std::atomic<int> shelfQuestions{0};

class ShelfLyricsProvider final : public LyricsProvider {
public:
    void SetTimeouts(const HttpTimeouts&) override {}
    LyricsOutcome Search(const std::wstring& artist, const std::wstring& title,
                         std::vector<LyricsHit>& hits) override {
        ++shelfQuestions;
        hits.clear();
        if (title != L"Shelf Song") return LyricsOutcome::kNoHits;
        LyricsHit hit;
        hit.record = true;
        hit.song = title;
        hit.singer = artist;
        hit.synced = "[00:01.00]from the shelf\n";
        hits.push_back(hit);
        return LyricsOutcome::kOk;
    }
    LyricsOutcome Fetch(const LyricsHit& hit, std::string& bytes) override {
        bytes = LyricFileBytesOf(hit);
        return LyricsOutcome::kOk;
    }
    void Cancel() override {}
    std::string LastError() const override { return std::string(); }
};

inline std::unique_ptr<LyricsProvider> MakeShelfLyricsProvider(const std::wstring&, const LyricsAccount&) {
    return std::make_unique<ShelfLyricsProvider>();
}

// Once for the test program; true when the kind is there.
inline bool RegisterShelfLyricsProvider() {
    static const bool registered =
        RegisterLyricsProviderKind({L"shelf", "songs kept on a shelf in memory", MakeShelfLyricsProvider});
    return registered;
}

}  // namespace vl::test

#pragma once
// The search of the service, held in memory: every indexed song in the catalogue's ranking order
// (folded title, folded singer, id) with the words of its title and singer, so a search is a
// binary search for the title tiers and a walk of the rarest word's songs for the "all words"
// tier, instead of SQL and full-text queries on every request. It answers exactly as
// Catalogue::Search does.
//
// Threads: Search from any number of threads at once; Load from any thread (loads are
// serialised). A search keeps the state it started with, so a load never waits for searches.
#include <memory>
#include <mutex>
#include <vector>

#include "lyricsd/catalogue.h"

namespace vl::lyricsd {

class WordIndex {
public:
    WordIndex();
    ~WordIndex();
    // Makes the catalogue's rows what is searched (on the catalogue's thread). False when the
    // catalogue cannot be read; the previous state then stays.
    bool Load(Catalogue& catalogue);
    // At most limit hits in the order of Catalogue::Search.
    std::vector<SongRecord> Search(const SearchQuery& query, int limit) const;
    size_t Size() const;

    struct State;

private:
    std::shared_ptr<const State> Current() const;

    mutable std::mutex mutex_;  // guards current_
    std::shared_ptr<const State> current_;
    std::mutex loading_;
};

}  // namespace vl::lyricsd

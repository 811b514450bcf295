#include "lyricsd/word_index.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "lyricsd/text_fold.h"
#include "platform/text.h"

namespace vl::lyricsd {

namespace {

using Rank = uint32_t;   // a song's place in the ranking order
using WordId = uint32_t;  // a word's place in the sorted list of all words

// Above this share of all songs, a word's songs are not gathered: walking every song in order
// and stopping at the first hits costs less.
constexpr size_t kWalkAllShare = 8;

std::vector<std::string_view> SplitKey(std::string_view key) {
    std::vector<std::string_view> words;
    for (size_t at = 0; at < key.size();) {
        size_t end = key.find(' ', at);
        if (end == std::string_view::npos) end = key.size();
        if (end > at) words.push_back(key.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Takes ranks offered in ascending order until the first `want` of the tier are certain: the
// singer's songs first, then the others.
class TierTaker {
public:
    TierTaker(const std::string& singer, size_t want) : singer_(singer), want_(want) {}
    // False once nothing later can change the result.
    bool Offer(Rank rank, std::string_view fsinger) {
        std::vector<Rank>& into = HoldsWords(fsinger, singer_) ? own_ : others_;
        if (into.size() < want_) into.push_back(rank);
        return (singer_.empty() ? others_.size() : own_.size()) < want_;
    }
    void AppendTo(std::vector<Rank>& out) {
        own_.insert(own_.end(), others_.begin(), others_.end());
        own_.resize(std::min(own_.size(), want_));
        out.insert(out.end(), own_.begin(), own_.end());
    }

private:
    const std::string& singer_;
    const size_t want_;
    std::vector<Rank> own_, others_;
};

}  // namespace

struct WordIndex::State {
    // Where a song's title words, then its singer words, stand in `words`.
    struct Run {
        uint32_t first = 0;
        uint16_t titleCount = 0, singerCount = 0;
    };
    // One entry a song in each, in ranking order; kept apart so that a walk over many songs
    // reads only the small entries it needs.
    std::vector<SongRecord> records;
    std::vector<std::string> ftitles, fsingers;
    std::vector<Run> runs;
    std::vector<WordId> words;            // every song's words, one run per song
    std::vector<std::string> dictionary;  // every word, sorted
    std::vector<std::vector<Rank>> inTitle, inSinger;  // a word's songs, ascending

    void Build();
    std::vector<SongRecord> Search(const SearchQuery& query, int limit) const;

private:
    bool SongHas(Rank r, WordId word, bool anyColumn) const;
    bool SongHasPrefixed(Rank r, WordId from, WordId to, bool anyColumn) const;
    size_t SongsWith(WordId word, bool anyColumn) const;
    void AllWordsTier(const std::vector<WordId>& exact, WordId prefixFrom, WordId prefixTo, bool anyColumn, Rank skipFrom,
                      Rank skipTo, TierTaker& taker) const;
};

void WordIndex::State::Build() {
    // Words get provisional numbers in the order met, then their place in the sorted list.
    std::unordered_map<std::string_view, WordId> numbers;
    std::vector<std::string_view> met;
    auto number = [&](std::string_view w) {
        auto [it, added] = numbers.emplace(w, static_cast<WordId>(met.size()));
        if (added) met.push_back(w);
        return it->second;
    };
    runs.resize(records.size());
    for (Rank r = 0; r < records.size(); ++r) {
        // A word beyond the count a run holds is left out (no real title has thousands).
        Run& run = runs[r];
        run.first = static_cast<uint32_t>(words.size());
        for (std::string_view w : SplitKey(ftitles[r]))
            if (run.titleCount < UINT16_MAX) {
                words.push_back(number(w));
                ++run.titleCount;
            }
        for (std::string_view w : SplitKey(fsingers[r]))
            if (run.singerCount < UINT16_MAX) {
                words.push_back(number(w));
                ++run.singerCount;
            }
    }
    std::vector<WordId> order(met.size());
    for (WordId i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](WordId a, WordId b) { return met[a] < met[b]; });
    std::vector<WordId> place(met.size());
    dictionary.reserve(met.size());
    for (WordId i = 0; i < order.size(); ++i) {
        place[order[i]] = i;
        dictionary.emplace_back(met[order[i]]);
    }
    for (WordId& w : words) w = place[w];
    inTitle.assign(dictionary.size(), {});
    inSinger.assign(dictionary.size(), {});
    for (Rank r = 0; r < runs.size(); ++r) {
        const Run& s = runs[r];
        for (uint32_t i = 0; i < uint32_t{s.titleCount} + s.singerCount; ++i) {
            std::vector<Rank>& list = (i < s.titleCount ? inTitle : inSinger)[words[s.first + i]];
            // A word twice in one title counts once.
            if (list.empty() || list.back() != r) list.push_back(r);
        }
    }
}

bool WordIndex::State::SongHas(Rank r, WordId word, bool anyColumn) const {
    const Run& s = runs[r];
    const WordId* w = words.data() + s.first;
    const WordId* end = w + s.titleCount + (anyColumn ? s.singerCount : 0u);
    return std::find(w, end, word) != end;
}

bool WordIndex::State::SongHasPrefixed(Rank r, WordId from, WordId to, bool anyColumn) const {
    const Run& s = runs[r];
    const WordId* w = words.data() + s.first;
    const uint32_t n = s.titleCount + (anyColumn ? s.singerCount : 0u);
    return std::any_of(w, w + n, [&](WordId id) { return id >= from && id < to; });
}

size_t WordIndex::State::SongsWith(WordId word, bool anyColumn) const {
    return inTitle[word].size() + (anyColumn ? inSinger[word].size() : 0);
}

// The songs that hold every exact word and a word beginning with the last one, outside the
// title tiers [skipFrom, skipTo), offered in ranking order.
void WordIndex::State::AllWordsTier(const std::vector<WordId>& exact, WordId prefixFrom, WordId prefixTo,
                                    bool anyColumn, Rank skipFrom, Rank skipTo, TierTaker& taker) const {
    auto matches = [&](Rank r) {
        if (r >= skipFrom && r < skipTo) return false;
        for (WordId w : exact)
            if (!SongHas(r, w, anyColumn)) return false;
        return SongHasPrefixed(r, prefixFrom, prefixTo, anyColumn);
    };
    // The candidates: the songs of the rarest exact word, or of all the words the last one
    // begins when they are fewer.
    size_t fewest = runs.size();
    const WordId* rarest = nullptr;
    for (const WordId& w : exact)
        if (SongsWith(w, anyColumn) < fewest) {
            fewest = SongsWith(w, anyColumn);
            rarest = &w;
        }
    size_t prefixed = 0;
    for (WordId w = prefixFrom; w < prefixTo && prefixed < fewest; ++w) prefixed += SongsWith(w, anyColumn);
    if (prefixed < fewest) {
        fewest = prefixed;
        rarest = nullptr;
    }
    if (fewest * kWalkAllShare > runs.size()) {
        for (Rank r = 0; r < runs.size(); ++r)
            if (matches(r) && !taker.Offer(r, fsingers[r])) return;
        return;
    }
    std::vector<Rank> candidates;
    auto gather = [&](WordId w) {
        candidates.insert(candidates.end(), inTitle[w].begin(), inTitle[w].end());
        if (anyColumn) candidates.insert(candidates.end(), inSinger[w].begin(), inSinger[w].end());
    };
    if (rarest) {
        gather(*rarest);
    } else {
        for (WordId w = prefixFrom; w < prefixTo; ++w) gather(w);
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (Rank r : candidates)
        if (matches(r) && !taker.Offer(r, fsingers[r])) return;
}

std::vector<SongRecord> WordIndex::State::Search(const SearchQuery& query, int limit) const {
    std::vector<SongRecord> out;
    std::vector<std::wstring> queryWords = FoldedWords(query.title);
    if (queryWords.empty() || limit <= 0) return out;
    const size_t want = static_cast<size_t>(limit);
    const std::string key = WideToUtf8(FoldedKey(query.title)), singer = WideToUtf8(FoldedKey(query.singer));
    // Titles that begin with the key lie in [key, beyond); a key ends in a letter or digit, so
    // its last byte is never 0xFF.
    std::string beyond = key;
    beyond.back() = static_cast<char>(static_cast<unsigned char>(beyond.back()) + 1);
    auto firstTitleFrom = [&](const std::string& bound, bool after) {
        auto it = std::partition_point(ftitles.begin(), ftitles.end(),
                                       [&](const std::string& t) { return after ? t <= bound : t < bound; });
        return static_cast<Rank>(it - ftitles.begin());
    };
    const Rank exactFrom = firstTitleFrom(key, false), exactTo = firstTitleFrom(key, true),
               prefixTo = firstTitleFrom(beyond, false);

    std::vector<Rank> ranks;
    // Tier 0, the exact title, and tier 1, titles that begin with it.
    for (auto [from, to] : {std::pair{exactFrom, exactTo}, std::pair{exactTo, prefixTo}}) {
        if (ranks.size() >= want) break;
        TierTaker taker(singer, want - ranks.size());
        for (Rank r = from; r < to && taker.Offer(r, fsingers[r]); ++r) {
        }
        taker.AppendTo(ranks);
    }
    // Tier 2, the other titles with all the words (the last one may be the start of one).
    if (ranks.size() < want) {
        auto find = [&](const std::string& w) {
            return static_cast<WordId>(std::lower_bound(dictionary.begin(), dictionary.end(), w) - dictionary.begin());
        };
        std::vector<WordId> exact;
        bool known = true;
        for (size_t i = 0; i + 1 < queryWords.size(); ++i) {
            const std::string w = WideToUtf8(queryWords[i]);
            WordId id = find(w);
            if (id == dictionary.size() || dictionary[id] != w) known = false;
            exact.push_back(id);
        }
        const std::string last = WideToUtf8(queryWords.back());
        WordId prefixFrom = find(last), prefixEnd = prefixFrom;
        while (prefixEnd < dictionary.size() && dictionary[prefixEnd].compare(0, last.size(), last) == 0) ++prefixEnd;
        if (known && prefixEnd > prefixFrom) {
            TierTaker taker(singer, want - ranks.size());
            AllWordsTier(exact, prefixFrom, prefixEnd, query.anyColumn, exactFrom, prefixTo, taker);
            taker.AppendTo(ranks);
        }
    }
    out.reserve(ranks.size());
    for (Rank r : ranks) out.push_back(records[r]);
    return out;
}

WordIndex::WordIndex() = default;
WordIndex::~WordIndex() = default;

bool WordIndex::Load(Catalogue& catalogue) {
    std::lock_guard<std::mutex> serialised(loading_);
    auto state = std::make_shared<State>();
    bool read = catalogue.ForEachSong([&](SongRecord&& song, std::string&& ftitle, std::string&& fsinger) {
        state->records.push_back(std::move(song));
        state->ftitles.push_back(std::move(ftitle));
        state->fsingers.push_back(std::move(fsinger));
    });
    if (!read) return false;
    state->Build();
    std::lock_guard<std::mutex> hold(mutex_);
    current_ = std::move(state);
    return true;
}

std::shared_ptr<const WordIndex::State> WordIndex::Current() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return current_;
}

std::vector<SongRecord> WordIndex::Search(const SearchQuery& query, int limit) const {
    std::shared_ptr<const State> state = Current();
    return state ? state->Search(query, limit) : std::vector<SongRecord>();
}

size_t WordIndex::Size() const {
    std::shared_ptr<const State> state = Current();
    return state ? state->records.size() : 0;
}

}  // namespace vl::lyricsd

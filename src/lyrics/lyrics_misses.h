#pragma once
// Songs the lyrics providers did not know, remembered for a week so that they are not asked
// again at every start: a small text file in the data folder, "SECONDS<TAB>SIGNATURE" a line
// (the time of the miss, in seconds since 1970). Written whole through a temporary file;
// entries older than the week are dropped when it is written. A damaged file counts as empty.
#include <cstdint>
#include <string>

#include "lyrics/lyrics_matching.h"

namespace vl {

constexpr int64_t kLyricsMissSeconds = 7 * 24 * 3600;

class LyricsMisses {
public:
    // path empty: "lyrics-misses.txt" in the data folder.
    explicit LyricsMisses(std::wstring path = std::wstring());

    // Normalised artist, title and length in whole seconds.
    static std::wstring Signature(const LyricsTrack& track);
    bool IsRecentMiss(const LyricsTrack& track, int64_t now) const;
    bool Remember(const LyricsTrack& track, int64_t now);
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

int64_t SecondsSince1970();

}  // namespace vl

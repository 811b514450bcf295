// The lyrics service's search over any query text: a song whose title holds the query's words
// after another word is found, by the title and by free text, so the full-text expression
// built from the words is always one the index takes and matches.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lyricsd/catalogue.h"
#include "lyricsd/query_string.h"
#include "lyricsd/text_fold.h"
#include "platform/text.h"

namespace {

vl::lyricsd::Catalogue* OpenCatalogue() {
    static vl::lyricsd::Catalogue catalogue;
    static const bool open = catalogue.Open(":memory:", true, nullptr);
    return open ? &catalogue : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vl::lyricsd::Catalogue* catalogue = OpenCatalogue();
    if (!catalogue) __builtin_trap();
    const std::string text(reinterpret_cast<const char*>(data), std::min(size, vl::lyricsd::kMaxQueryValueBytes));
    const std::wstring query = vl::Utf8ToWide(text);
    if (vl::lyricsd::FoldedWords(query).empty()) return 0;

    vl::lyricsd::SongRecord song;
    song.path = "/lyrics/Singer - Intro.lrc";
    song.singer = L"Singer";
    song.title = L"Intro " + query;
    if (!catalogue->Put(song, "/lyrics")) __builtin_trap();
    for (bool anyColumn : {false, true}) {
        std::vector<vl::lyricsd::SongRecord> hits = catalogue->Search({query, L"", anyColumn}, 20);
        if (hits.size() != 1 || hits[0].path != song.path) __builtin_trap();
    }
    if (!catalogue->Remove(song.path)) __builtin_trap();
    return 0;
}

// The lyrics service's description of a lyric file over arbitrary bytes: the first half is the
// .lrc, the second the audio file of the same name beside it (its tags are the fallback).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_lyric_pair.h"
#include "lyricsd/catalogue.h"
#include "lyricsd/indexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string lrc = vl::fuzz::WriteLyricPair(data, size);
    if (lrc.empty()) return 0;
    vl::lyricsd::SongRecord record;
    if (vl::lyricsd::DescribeLyricFile(lrc, record) && record.path != lrc) __builtin_trap();
    return 0;
}

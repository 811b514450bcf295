// The tag readers of MPEG files (TagLib glue) over a file of arbitrary bytes: the tags, and the
// lyrics embedded in them (SYLT and USLT frames).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/input/tags.h"
#include "fuzz_temp_file.h"
#include "lyrics/lyrics_model.h"
#include "lyrics/lyrics_sources.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vl::fuzz::WriteTempFile(data, size, ".mp3");
    if (path.empty()) return 0;
    vl::TagInfo tags{};
    vl::ReadMpegTags(vl::WidePath(path), tags);
    // No beside file and no folder lookup without tags: only the embedded frames are read.
    vl::LyricsModel model;
    const vl::LyricsSource source = vl::LoadLyricsFor(model, vl::WidePath(path), nullptr, L"/nonexistent");
    if ((source.kind == vl::LyricsSourceKind::kNone) == model.IsLoaded()) __builtin_trap();
    return 0;
}

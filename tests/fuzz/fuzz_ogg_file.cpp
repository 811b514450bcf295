// Ogg files of arbitrary bytes through the engine: open and, when taken, a whole play run; and
// their tags read by path, as a list reads them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/input/ogg_file_tags.h"
#include "fuzz_play_file.h"
#include "fuzz_temp_file.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vl::fuzz::WriteTempFile(data, size);
    if (path.empty()) return 0;
    vl::TagInfo tags;
    vl::ReadOggFileTags(vl::WidePath(path), tags);
    vl::fuzz::PlayWholeFile(path);
    return 0;
}

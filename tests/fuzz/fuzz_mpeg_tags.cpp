// The tag readers of MPEG files (TagLib glue) over a file of arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/input/tags.h"
#include "fuzz_temp_file.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vl::fuzz::WriteTempFile(data, size);
    if (path.empty()) return 0;
    vl::TagInfo tags{};
    vl::ReadMpegTags(vl::WidePath(path), tags);
    return 0;
}

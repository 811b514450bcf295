// The tag readers of MPEG files (TagLib glue) over a file of arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/input/tags.h"
#include "fuzz_temp_file.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path;
    FILE* f = vl::fuzz::OpenTempFile(path);
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    vl::TagInfo tags{};
    vl::ReadMpegTags(vl::WidePath(path), tags);
    return 0;
}

// Ogg files of arbitrary bytes through the engine: open and, when taken, a whole play run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_play_file.h"
#include "fuzz_temp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vl::fuzz::WriteTempFile(data, size);
    if (!path.empty()) vl::fuzz::PlayWholeFile(path);
    return 0;
}

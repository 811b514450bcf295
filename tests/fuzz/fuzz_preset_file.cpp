// A preset file of arbitrary bytes: read, written back, and read again to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_temp_file.h"
#include "platform/text.h"
#include "settings/preset_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vl::fuzz::WriteTempFile(data, size);
    if (path.empty()) return 0;
    vl::PresetValues values;
    if (!vl::ReadPresetFile(vl::WidePath(path), values)) return 0;
    // What was read writes back to a file that reads to the same values.
    if (!vl::WritePresetFile(vl::WidePath(path), values, vl::PresetFlags{})) return 0;
    vl::PresetValues again;
    if (!vl::ReadPresetFile(vl::WidePath(path), again)) __builtin_trap();
    if (std::memcmp(&values.equalizer, &again.equalizer, sizeof(values.equalizer)) != 0 ||
        values.effect[vl::kEffectBassBoost].rate != again.effect[vl::kEffectBassBoost].rate)
        __builtin_trap();
    return 0;
}

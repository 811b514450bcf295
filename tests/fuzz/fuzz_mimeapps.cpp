// mimeapps.list texts of arbitrary bytes: the value set for a type reads back, every other
// type keeps its value, and removing it leaves none.
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/desktop_associations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string type = "audio/mpeg", other = "audio/ogg", value = "versolune.desktop;";
    std::string before, after, read;
    const bool hadOther = vl::GetDefaultApplication(text, other, before);
    const std::string set = vl::SetDefaultApplication(text, type, &value);
    if (!vl::GetDefaultApplication(set, type, read) || read != value) __builtin_trap();
    if (vl::GetDefaultApplication(set, other, after) != hadOther || (hadOther && after != before)) __builtin_trap();
    const std::string removed = vl::SetDefaultApplication(set, type, nullptr);
    if (vl::GetDefaultApplication(removed, type, read)) __builtin_trap();
    return 0;
}

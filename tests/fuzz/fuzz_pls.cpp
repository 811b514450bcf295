// PLS text as the playlist reads it, and what it writes of the items read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/playlist_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<vl::PlaylistFileItem> items = vl::ParsePls(text);
    for (const auto& item : items)
        if (item.path.size() > text.size()) std::abort();
    if (vl::ParsePls(vl::FormatPls(L"/base", items)).size() != items.size()) std::abort();
    return 0;
}

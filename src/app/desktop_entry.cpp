// Writes the launcher of the player window at build time: the template with @MIME_TYPES@
// replaced by every MIME type of the format table, so the desktop offers the player for exactly
// the formats it knows.
//   versolune-desktop-entry TEMPLATE OUTPUT
#include <cstdio>
#include <string>

#include "engine/input/file_formats.h"
#include "platform/files.h"
#include "platform/text.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: versolune-desktop-entry TEMPLATE OUTPUT\n");
        return 2;
    }
    std::string text;
    if (!vl::ReadFileBytes(vl::WidePath(argv[1]), text, 1u << 20)) {
        std::fprintf(stderr, "versolune-desktop-entry: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string key = "@MIME_TYPES@";
    const size_t at = text.find(key);
    if (at == std::string::npos) {
        std::fprintf(stderr, "versolune-desktop-entry: %s has no %s\n", argv[1], key.c_str());
        return 1;
    }
    text.replace(at, key.size(), vl::LauncherMimeTypes());
    if (!vl::WriteFileAtomic(vl::WidePath(argv[2]), text)) {
        std::fprintf(stderr, "versolune-desktop-entry: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

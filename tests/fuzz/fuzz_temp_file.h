#pragma once
// For fuzz targets whose parser reads a file: one temporary file per process, removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vl::fuzz {

// Opens the process's temporary file for writing (truncated); its path in `path`. The first
// call's suffix (".mp3", for readers that go by the extension) names it for the process.
inline FILE* OpenTempFile(std::string& path, const char* suffix = "") {
    static std::string file;
    if (file.empty()) {
        const char* base = std::getenv("TMPDIR");
        file = std::string(base && *base ? base : "/tmp") + "/versolune_fuzz." + std::to_string(getpid()) + suffix;
        std::atexit([] { std::remove(file.c_str()); });
    }
    path = file;
    return std::fopen(file.c_str(), "wb");
}

// Writes the input to the process's temporary file; its path, empty when it cannot be written.
inline std::string WriteTempFile(const uint8_t* data, size_t size, const char* suffix = "") {
    std::string path;
    FILE* f = OpenTempFile(path, suffix);
    if (!f) return std::string();
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written ? path : std::string();
}

}  // namespace vl::fuzz

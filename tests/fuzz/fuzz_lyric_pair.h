#pragma once
// For fuzz targets of the lyrics service's description of a lyric file: the input's first half
// as "Singer - Title.lrc", its second as the audio file of the same name beside it, in one
// temporary folder per process (under TMPDIR), removed at exit.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vl::fuzz {

inline const std::string& LyricPairFolder() {
    static std::string folder;
    if (folder.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base && *base ? base : "/tmp") + "/fuzz_lyric_pair_XXXXXX";
        if (mkdtemp(name.data())) folder = name;
        std::atexit([] {
            std::remove((folder + "/Singer - Title.lrc").c_str());
            std::remove((folder + "/Singer - Title.mp3").c_str());
            rmdir(folder.c_str());
        });
    }
    return folder;
}

inline bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

// Writes the pair; the path of the lyric file, empty when it cannot be written.
inline std::string WriteLyricPair(const uint8_t* data, size_t size) {
    const std::string& folder = LyricPairFolder();
    if (folder.empty()) return std::string();
    const std::string lrc = folder + "/Singer - Title.lrc";
    if (!WriteBytes(lrc, data, size / 2) ||
        !WriteBytes(folder + "/Singer - Title.mp3", data + size / 2, size - size / 2))
        return std::string();
    return lrc;
}

}  // namespace vl::fuzz

// The lyrics service's description of a lyric file over arbitrary bytes: the first half is the
// .lrc, the second the audio file of the same name beside it (its tags are the fallback).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lyricsd/catalogue.h"
#include "lyricsd/indexer.h"

namespace {

const std::string& Folder() {
    static std::string folder;
    if (folder.empty()) {
        char name[] = "/tmp/fuzz_describe_XXXXXX";
        if (mkdtemp(name)) folder = name;
        std::atexit([] {
            std::remove((folder + "/Singer - Title.lrc").c_str());
            std::remove((folder + "/Singer - Title.mp3").c_str());
            rmdir(folder.c_str());
        });
    }
    return folder;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Folder().empty()) return 0;
    const std::string lrc = Folder() + "/Singer - Title.lrc";
    Write(lrc, data, size / 2);
    Write(Folder() + "/Singer - Title.mp3", data + size / 2, size - size / 2);
    vl::lyricsd::SongRecord record;
    if (vl::lyricsd::DescribeLyricFile(lrc, record) && record.path != lrc) __builtin_trap();
    return 0;
}

// Writes the crafted audio files (support/crafted_audio.h) as seeds of the fuzz targets that
// read tags: OUT/TARGET/NAME for each. Usage: crafted_seeds OUT MP3_AUDIO
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/crafted_audio.h"

namespace {

bool Write(const std::string& folder, const std::string& name, const std::string& bytes) {
    mkdir(folder.c_str(), 0755);
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: crafted_seeds OUT MP3_AUDIO\n");
        return 2;
    }
    const std::string out = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    const std::string audio((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (audio.empty() || (mkdir(out.c_str(), 0755) != 0 && errno != EEXIST)) {
        std::fprintf(stderr, "crafted_seeds: cannot read %s or make %s\n", argv[2], argv[1]);
        return 1;
    }
    bool ok = true;
    // A real bomb: about 540 KB that inflate to 512 MB.
    for (const vl::test::CraftedFile& file : vl::test::CraftedAudioFiles(audio, 512u << 20)) {
        const std::string ext = file.name.substr(file.name.rfind('.'));
        if (ext == ".mp3") {
            ok &= Write(out + "/fuzz_mpeg_tags", file.name, file.bytes);
            // The lyrics service's pair: a lyric file as long as the audio beside it.
            std::string lrc = "[00:01.00]la\n";
            lrc.resize(file.bytes.size(), '\n');
            ok &= Write(out + "/fuzz_lyricsd_describe", file.name, lrc + file.bytes);
        } else if (ext == ".m4a") {
            // The first byte picks no container head: the rest is the file as it is.
            ok &= Write(out + "/fuzz_ffmpeg_file", file.name, '\x08' + file.bytes);
        }
    }
    return ok ? 0 : 1;
}

// The FFmpeg plug-in's tags, open, read and seek of a file. The first input byte picks a
// container signature put in front of the rest, so the demuxers' parsers get past their probes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ffmpeg_file.h"
#include "file_tags.h"
#include "fuzz_temp_file.h"

namespace {

const std::string kHeads[] = {
    std::string("\0\0\0\x20" "ftypM4A \0\0\0\0M4A mp42isom\0\0\0\0", 32),
    "OggS",
    "MAC \x96\x0f",
    "wvpk",
    "TTA1",
    std::string("FORM\0\0\x10\0AIFFCOMM", 16),
    std::string("\x30\x26\xb2\x75\x8e\x66\xcf\x11\xa6\xd9\x00\xaa\x00\x62\xce\x6c", 16),
    "MPCK",
    "",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string path;
    FILE* f = vl::fuzz::OpenTempFile(path);
    if (!f) return 0;
    const std::string& head = kHeads[data[0] % (sizeof kHeads / sizeof kHeads[0])];
    std::fwrite(head.data(), 1, head.size(), f);
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    FileTags tags;
    ReadFileTagsInto(path, tags);
    FfmpegFile file;
    if (!file.Open(path)) return 0;
    std::vector<uint8_t> pcm(4096);
    bool ended = false, failed = false;
    for (int i = 0; i < 2000 && !ended && !failed; ++i) file.Read(pcm.data(), pcm.size(), ended, failed);
    if (file.TotalFrames() > 1 && file.SeekToFrame(file.TotalFrames() / 2)) file.Read(pcm.data(), pcm.size(), ended, failed);
    return 0;
}

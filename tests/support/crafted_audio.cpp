#include "crafted_audio.h"

#include <zlib.h>

namespace vl::test {

namespace {

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string Le32(uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)}; }
std::string Syncsafe(uint32_t v) { return {char(v >> 21 & 0x7F), char(v >> 14 & 0x7F), char(v >> 7 & 0x7F), char(v & 0x7F)}; }

std::string FrameSize(int version, size_t size) {
    return version == 4 ? Syncsafe(static_cast<uint32_t>(size)) : Be32(static_cast<uint32_t>(size));
}

std::string Id3v2(int version, const std::string& frames) {
    return "ID3" + std::string{char(version), '\0', '\0'} + Syncsafe(static_cast<uint32_t>(frames.size())) + frames;
}

// `size` bytes of one letter after a text encoding byte, deflated.
std::string DeflatedText(size_t size) {
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::string out;
    const std::string chunk(1 << 16, 'A');
    char buffer[1 << 16];
    auto pump = [&](const char* data, size_t n, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    };
    pump("\0", 1, Z_NO_FLUSH);
    for (size_t left = size; left > 0;) {
        const size_t n = left < chunk.size() ? left : chunk.size();
        pump(chunk.data(), n, Z_NO_FLUSH);
        left -= n;
    }
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string NestedMp4(int levels) {
    std::string file = Be32(24) + "ftypM4A " + std::string(4, '\0') + "M4A mp42";
    const uint32_t total = 8u * static_cast<uint32_t>(levels);
    file.reserve(file.size() + total);
    for (int i = 0; i < levels; ++i) file += Be32(total - 8u * static_cast<uint32_t>(i)) + "moov";
    return file;
}

std::string NestedChapterTag(int version, int levels) {
    std::string frame = "TIT2" + FrameSize(version, 3) + std::string(2, '\0') + std::string("\0ab", 3);
    for (int i = 0; i < levels; ++i) {
        // Element id "c", start and end time and offset, then the frame within.
        const std::string body = std::string("c\0", 2) + std::string(16, '\0') + frame;
        frame = "CHAP" + FrameSize(version, body.size()) + std::string(2, '\0') + body;
    }
    return Id3v2(version, frame);
}

std::string InflatingTag(uint32_t declared, size_t inflated) {
    const std::string data = Be32(declared) + DeflatedText(inflated);
    // Flags: compressed (2.3).
    return Id3v2(3, "TIT2" + Be32(static_cast<uint32_t>(data.size())) + std::string("\0\x80", 2) + data);
}

std::string WavWithId3Chunk(const std::string& tag) {
    const std::string fmt = "fmt " + Le32(16) + std::string("\x01\x00\x01\x00\x44\xAC\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00", 16);
    const std::string data = "data" + Le32(4410) + std::string(4410, '\0');
    const std::string id3 = "id3 " + Le32(static_cast<uint32_t>(tag.size())) + tag + (tag.size() % 2 ? "\0" : "");
    const std::string body = "WAVE" + fmt + data + std::string(id3.data(), id3.size());
    return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

std::vector<CraftedFile> CraftedAudioFiles(const std::string& mp3Audio, size_t bombBytes) {
    const std::string chapters = NestedChapterTag(4, 30000);
    return {
        {"nested MP4 atoms", "nested.m4a", NestedMp4(100000)},
        {"nested ID3v2 chapter frames", "chapters.mp3", chapters + mp3Audio},
        {"nested chapter frames in a 2.3 tag after junk", "junk.mp3",
         std::string(700, '\0') + NestedChapterTag(3, 30000) + mp3Audio},
        {"nested chapter frames in a WAV's id3 chunk", "chapters.wav", WavWithId3Chunk(chapters)},
        {"a frame inflating far beyond its declared size", "bomb.mp3", InflatingTag(64, bombBytes) + mp3Audio},
        {"a frame inflating to what it declares, beyond a tag's bound", "large.mp3",
         InflatingTag(40u << 20, 40u << 20) + mp3Audio},
    };
}

}  // namespace vl::test

/*
 * Builds hostile audio files in memory for robustness tests. They include deeply nested MP4 moov
 * atoms and ID3v2 chapter frames, tags and MP4 files with hundreds of thousands of tiny frames or
 * atoms, and compressed ID3 frames that inflate to large sizes or past their declared size. Small
 * helpers write big-endian, little-endian and syncsafe integers and the ID3v2 header.
 * NestedChapters supplies both the tag cases and the WAV id3 chunk case. CraftedAudioFiles gathers
 * every case with a description and a file name, appending the given MP3 audio after the tags.
 */
#include "crafted_audio.h"

#include <zlib.h>

namespace vl::test {

namespace {

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string Le32(uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)}; }
// Stores seven bits per byte with the high bit clear. 256 becomes 00 00 02 00, which read as a
// plain big-endian number is 512.
std::string Syncsafe(uint32_t v) { return {char(v >> 21 & 0x7F), char(v >> 14 & 0x7F), char(v >> 7 & 0x7F), char(v & 0x7F)}; }

// Version 4 frame sizes are syncsafe, and version 3 sizes are plain big-endian.
std::string FrameSize(int version, size_t size) {
    return version == 4 ? Syncsafe(static_cast<uint32_t>(size)) : Be32(static_cast<uint32_t>(size));
}

std::string Id3v2(int version, const std::string& frames) {
    // Writes the major version, then a zero revision and zero flags, then the syncsafe size of
    // everything after the ten header bytes.
    return "ID3" + std::string{char(version), '\0', '\0'} + Syncsafe(static_cast<uint32_t>(frames.size())) + frames;
}

// `size` bytes of one letter after a text encoding byte, deflated.
std::string DeflatedText(size_t size) {
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::string out;
    const std::string chunk(1 << 16, 'A');
    char buffer[1 << 16];
    // deflate is called again whenever it fills the whole buffer, since a full buffer may leave
    // output still pending.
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
    // The zero encoding byte goes through the same stream, so it is the first byte that inflates
    // out.
    pump("\0", 1, Z_NO_FLUSH);
    // Input goes in 64 KiB pieces, so the input buffer stays the same size however large size is.
    // A size of 0 compresses the encoding byte alone.
    for (size_t left = size; left > 0;) {
        const size_t n = left < chunk.size() ? left : chunk.size();
        pump(chunk.data(), n, Z_NO_FLUSH);
        left -= n;
    }
    // Z_FINISH with no further input flushes whatever deflate still holds and closes the stream.
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// An MP4 file's first atom.
std::string FileType() { return Be32(24) + "ftypM4A " + std::string(4, '\0') + "M4A mp42"; }

}  // namespace

std::string NestedMp4(int levels) {
    std::string file = FileType();
    // Each moov header claims exactly its own bytes plus every inner header up to the end of the
    // file. For 3 levels the sizes are 24, 16 and 8, and the innermost atom is empty.
    const uint32_t total = 8u * static_cast<uint32_t>(levels);
    file.reserve(file.size() + total);
    for (int i = 0; i < levels; ++i) file += Be32(total - 8u * static_cast<uint32_t>(i)) + "moov";
    return file;
}

std::string ManyFramesTag(int frames) {
    std::string body;
    body.reserve(11u * static_cast<size_t>(frames));
    // Each frame is 11 bytes: an identifier, size 1, two zero flag bytes and a single zero body
    // byte. 400 000 frames make a 4 400 000-byte body.
    for (int i = 0; i < frames; ++i) body += "TXXX" + Be32(1) + std::string(3, '\0');
    return Id3v2(3, body);
}

std::string ManyAtomsMp4(int atoms) {
    // The moov size covers its own header and every 8-byte empty free atom inside it, so 600 000
    // atoms give 4 800 008.
    std::string moov = Be32(8 + 8u * static_cast<uint32_t>(atoms)) + "moov";
    moov.reserve(moov.size() + 8u * static_cast<size_t>(atoms));
    for (int i = 0; i < atoms; ++i) moov += Be32(8) + "free";
    return FileType() + moov;
}

namespace {

// `levels` chapter frames each inside the one before, a title frame innermost.
std::string NestedChapters(int version, int levels) {
    // A 13-byte title frame: a header with size 3 and zero flags, then an encoding byte and "ab".
    const std::string title = "TIT2" + FrameSize(version, 3) + std::string(2, '\0') + std::string("\0ab", 3);
    // Outermost first: a chapter's header and fields (element id "c", times and offsets, 28
    // bytes in all), the chapters within it and the title frame make up its size.
    std::string frames;
    frames.reserve(28u * static_cast<size_t>(levels) + title.size());
    for (int i = levels; i > 0; --i) {
        // The body is 18 bytes of the chapter's own fields, plus 28 for each inner chapter (10
        // header bytes plus 18), plus the title. With 2 levels the outer body is 18 + 28 + 13 = 59
        // and the inner one is 31.
        const size_t body = 18 + 28u * static_cast<size_t>(i - 1) + title.size();
        frames += "CHAP" + FrameSize(version, body) + std::string(2, '\0') + std::string("c\0", 2) + std::string(16, '\0');
    }
    return frames + title;
}

}  // namespace

std::string NestedChapterTag(int version, int levels) { return Id3v2(version, NestedChapters(version, levels)); }

std::string ChaptersBehindPlainSize(int levels) {
    // 256 bytes written plain; as a syncsafe size (128) they end inside the run of "x".
    const std::string first = "TXXX" + Be32(256) + std::string(3, '\0') + std::string(255, 'x');
    // When its size is read as plain big-endian, the first frame ends exactly where the chapters
    // begin.
    return Id3v2(4, first + NestedChapters(4, levels));
}

std::string InflatingTag(uint32_t declared, size_t inflated) {
    // The frame body is the declared decompressed size, big-endian, followed by the deflated text.
    const std::string data = Be32(declared) + DeflatedText(inflated);
    // Flags: compressed (2.3).
    return Id3v2(3, "TIT2" + Be32(static_cast<uint32_t>(data.size())) + std::string("\0\x80", 2) + data);
}

std::string WavWithId3Chunk(const std::string& tag) {
    const std::string fmt = "fmt " + Le32(16) + std::string("\x01\x00\x01\x00\x44\xAC\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00", 16);
    const std::string data = "data" + Le32(4410) + std::string(4410, '\0');
    const std::string id3 = "id3 " + Le32(static_cast<uint32_t>(tag.size())) + tag + (tag.size() % 2 ? "\0" : "");
    const std::string body = "WAVE" + fmt + data + std::string(id3.data(), id3.size());
    // The RIFF size counts everything after the 8-byte RIFF header, starting from "WAVE".
    return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

// bombBytes sets how far the bomb case inflates past its declared 64 bytes. The last case declares
// 40 MiB and inflates to exactly that.
std::vector<CraftedFile> CraftedAudioFiles(const std::string& mp3Audio, size_t bombBytes) {
    // Built once and shared by the MP3 case and the WAV case.
    const std::string chapters = NestedChapterTag(4, 30000);
    return {
        {"nested MP4 atoms", "nested.m4a", NestedMp4(100000)},
        {"nested ID3v2 chapter frames", "chapters.mp3", chapters + mp3Audio},
        {"nested chapter frames in a 2.3 tag after junk", "junk.mp3",
         std::string(700, '\0') + NestedChapterTag(3, 30000) + mp3Audio},
        {"nested chapter frames behind a 2.4 frame of a plain size", "plain.mp3", ChaptersBehindPlainSize(30000) + mp3Audio},
        {"nested chapter frames in a WAV's id3 chunk", "chapters.wav", WavWithId3Chunk(chapters)},
        {"an ID3v2 tag of 400 000 frames", "frames.mp3", ManyFramesTag(400000) + mp3Audio},
        {"an MP4 file of 600 000 atoms", "atoms.m4a", ManyAtomsMp4(600000)},
        {"a frame inflating far beyond its declared size", "bomb.mp3", InflatingTag(64, bombBytes) + mp3Audio},
        {"a frame inflating to what it declares, beyond a tag's bound", "large.mp3",
         InflatingTag(40u << 20, 40u << 20) + mp3Audio},
    };
}

}  // namespace vl::test

#include "builtin_formats.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ffmpeg_file.h"
#include "plugin_common.h"

namespace {

// The Ogg page at data[at], or null when none starts there. Its size is the header (27 bytes and
// the segment table) and the segments; it may run past the bytes read.
const uint8_t* OggPage(const uint8_t* data, size_t length, size_t at, size_t& size) {
    if (at + 27 > length || std::memcmp(data + at, "OggS", 4) != 0 || data[at + 4] != 0) return nullptr;
    const size_t segments = data[at + 26];
    if (at + 27 + segments > length) return nullptr;
    size = 27 + segments;
    for (size_t i = 0; i < segments; ++i) size += data[at + 27 + i];
    return data + at;
}

}  // namespace

bool StartsAsOggVorbis(const std::string& path) {
    uint8_t head[4096];
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const size_t length = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // The first page starts a stream with the Vorbis identification packet; the page after it
    // starts no other stream (every stream of a file begins before any page of data).
    size_t first = 0, second = 0;
    const uint8_t* page = OggPage(head, length, 0, first);
    if (!page || page[5] != 0x02) return false;
    const uint8_t* packet = page + 27 + page[26];
    if (packet + 7 > head + length || std::memcmp(packet, "\x01vorbis", 7) != 0) return false;
    const uint8_t* next = OggPage(head, length, first, second);
    return next && (next[5] & 0x02) == 0;
}

bool HoldsBuiltInFormat(const FfmpegFile& file) {
    const std::string& format = file.FormatName();
    const std::string& codec = file.CodecName();
    if (OneOf(format, {"mp3", "flac"})) return true;
    if (format == "ogg") return codec == "vorbis";
    // A rate beyond what a device plays is left to this plug-in, which resamples it.
    if (format == "wav")
        return file.OutputRate() == file.Rate() && OneOf(codec, {"pcm_u8", "pcm_s16le", "pcm_s24le", "pcm_s32le", "pcm_f32le", "adpcm_ima_wav",
                             "adpcm_ms", "pcm_alaw", "pcm_mulaw", "mp3", "mp2"});
    return false;
}

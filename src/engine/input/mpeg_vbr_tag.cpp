#include "engine/input/mpeg_vbr_tag.h"

#include <cstring>

namespace vl {

namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

constexpr uint32_t kFramesFlag = 1, kBytesFlag = 2, kTocFlag = 4, kQualityFlag = 8;

}  // namespace

bool ReadVbrTag(const uint8_t* frame, uint32_t length, const MpegHeader& h, VbrTag& tag) {
    tag = VbrTag();
    // Side information follows the 4 header bytes: MPEG-1 has the long form.
    const uint32_t sideInfo = h.version == 1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
    uint32_t at = 4 + sideInfo;
    if (at + 8 <= length && (std::memcmp(frame + at, "Xing", 4) == 0 || std::memcmp(frame + at, "Info", 4) == 0)) {
        const uint32_t flags = BigEndian32(frame + at + 4);
        at += 8;
        if (flags & kFramesFlag) {
            if (at + 4 > length) return true;
            tag.frames = BigEndian32(frame + at);
            at += 4;
        }
        if (flags & kBytesFlag) at += 4;
        if (flags & kTocFlag) at += 100;
        if (flags & kQualityFlag) at += 4;
        // LAME's extension: 9 bytes of version text, then at offset 21 the two 12-bit counts.
        if (at + 24 <= length && (std::memcmp(frame + at, "LAME", 4) == 0 || std::memcmp(frame + at, "Lavc", 4) == 0 ||
                                  std::memcmp(frame + at, "Lavf", 4) == 0)) {
            const uint8_t* d = frame + at + 21;
            tag.encoderDelay = (d[0] << 4) | (d[1] >> 4);
            tag.padding = ((d[1] & 0x0F) << 8) | d[2];
            tag.lame = true;
        }
        return true;
    }
    // VBRI always sits 32 bytes after the header.
    if (36 + 18 <= length && std::memcmp(frame + 36, "VBRI", 4) == 0) {
        tag.frames = BigEndian32(frame + 36 + 14);
        return true;
    }
    return false;
}

}  // namespace vl

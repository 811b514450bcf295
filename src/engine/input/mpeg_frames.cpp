// MPEG audio frame headers: parsing, searching a file for frames, the content test and the
// open-time length estimate (VBR tag or full scan).
#include <cstring>
#include <memory>
#include <new>

#include "engine/input/file_reader.h"
#include "engine/input/mpeg_frame_walk.h"
#include "engine/input/mpeg_frames.h"
#include "engine/input/mpeg_vbr_tag.h"

namespace vl {

namespace {

constexpr int kBitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // MPEG-1 Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // MPEG-1 Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // MPEG-1 Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // MPEG-2/2.5 Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // MPEG-2/2.5 Layer II, III
};
constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

constexpr uint32_t kWindow = 512;
constexpr uint32_t kContentTestBytes = 0x10000;

// Seeks and reads exactly count bytes.
bool ReadAt(FileReader& reader, int64_t pos, uint8_t* out, uint32_t count) {
    if (pos < 0 || reader.Seek(pos, FILE_BEGIN) != pos) return false;
    uint32_t got = 0;
    return reader.Read(out, count, got) && got == count;
}

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t ClampSamples(uint64_t samples) { return samples > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(samples); }

template <typename Match>
int64_t SearchFrom(FileReader& reader, Match match) {
    Locked lock(reader.Lock());
    int64_t start = reader.Tell();
    if (start == kNoPosition) return kNoPosition;
    uint8_t window[kWindow];
    uint32_t have = 0;
    if (!reader.Read(window, kWindow, have)) return kNoPosition;
    int64_t windowPos = start;
    for (;;) {
        for (uint32_t i = 0; i + 3 <= have; ++i) {
            if (window[i] == 0xFF && match(window + i)) {
                int64_t found = windowPos + i;
                reader.Seek(found, FILE_BEGIN);
                return found;
            }
        }
        if (have < kWindow) return kNoPosition;  // end of file
        // Keep the last three bytes so a header across the window edge is still seen.
        std::memmove(window, window + have - 3, 3);
        windowPos += have - 3;
        uint32_t got = 0;
        if (!reader.Read(window + 3, kWindow - 3, got) || got == 0) return kNoPosition;
        have = 3 + got;
    }
}

}  // namespace

bool ParseHeader(const uint8_t bytes[4], MpegHeader& header) {
    uint32_t h = BigEndian32(bytes);
    if (h <= 0xFFDFFFFFu) return false;
    int layerBits = (h >> 17) & 3;
    int bitrateIndex = (h >> 12) & 15;
    int rateIndex = (h >> 10) & 3;
    if (layerBits == 0 || bitrateIndex == 15 || bitrateIndex == 0 || rateIndex == 3) return false;
    // Version bits 01 are reserved: no decoder takes them.
    if (!(h & (1u << 20)) && (h & (1u << 19))) return false;
    int version = !(h & (1u << 20)) ? 3 : (h & (1u << 19)) ? 1 : 2;
    int layer = 4 - layerBits;
    int table = version == 1 ? layer - 1 : (layer == 1 ? 3 : 4);
    int bitrate = kBitrates[table][bitrateIndex];
    if (bitrate == 0) return false;
    int rate = kRates[version - 1][rateIndex];
    int padding = (h >> 9) & 1;
    MpegHeader out;
    out.version = version;
    out.layer = layer;
    out.channels = ((h >> 6) & 3) == 3 ? 1 : 2;
    out.sampleRate = rate;
    out.bitrate = bitrate;
    if (layer == 1) {
        out.frameLength = (12000 * bitrate / rate + padding) * 4;
        out.samplesPerFrame = 384;
    } else if (layer == 3 && version != 1) {
        out.frameLength = 72000 * bitrate / rate + padding;
        out.samplesPerFrame = 576;
    } else {
        out.frameLength = 144000 * bitrate / rate + padding;
        out.samplesPerFrame = 1152;
    }
    header = out;
    return true;
}

bool QuickSyncTest(const uint8_t* b) {
    return b[0] == 0xFF && b[1] >= 0xE0 && (b[1] & 6) != 0 && b[2] < 0xF0 && (b[2] & 0x0C) != 0x0C && b[2] > 15;
}

int64_t FindSync(FileReader& reader) {
    return SearchFrom(reader, [](const uint8_t* p) { return QuickSyncTest(p); });
}

int64_t FindFrame(FileReader& reader, int version, int layer) {
    int versionBits = version == 1 ? 3 : version == 2 ? 2 : 0;
    int layerBits = 4 - layer;
    return SearchFrom(reader, [=](const uint8_t* p) {
        return QuickSyncTest(p) && ((p[1] >> 3) & 3) == versionBits && ((p[1] >> 1) & 3) == layerBits;
    });
}

bool IsMpegData(const uint8_t* data, uint32_t count) {
    if (count < 4) return false;
    if (std::memcmp(data, "ID3", 3) == 0) return true;
    if (std::memcmp(data, "RIFF", 4) == 0) {
        if (count < 12) return false;
        if (std::memcmp(data + 8, "RMP3", 4) == 0) return true;
        if (std::memcmp(data + 8, "WAVE", 4) == 0 && count >= 22 && std::memcmp(data + 12, "fmt ", 4) == 0) {
            int tag = data[20] | (data[21] << 8);
            return tag == 0x55 || tag == 0x50;
        }
        return false;
    }
    // Three frames of one stream one after the other; a chain that runs past the data after
    // its second header counts too (short files).
    for (uint32_t i = 0; i + 4 <= count; ++i) {
        MpegHeader first, h;
        if (!ParseHeader(data + i, first)) continue;
        uint64_t at = i;
        int headers = 1;
        h = first;
        for (;;) {
            at += static_cast<uint32_t>(h.frameLength);
            if (at + 4 > count) break;
            if (!ParseHeader(data + at, h) || !SameStream(first, h)) break;
            if (++headers == 3) return true;
        }
        if (headers == 2 && at + 4 > count) return true;
    }
    return false;
}

bool IsMpegFile(const std::wstring& path) {
    auto reader = std::make_unique<FileReader>();
    if (!reader->Open(path)) return false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kContentTestBytes]);
    uint32_t count = 0;
    bool ok = buffer && reader->Read(buffer.get(), kContentTestBytes, count);
    reader->Close();
    return ok && IsMpegData(buffer.get(), count);
}

namespace {

// The length of the tag that ends at `end` (0 when none does); at most `room` bytes. ape: it is
// an APEv2 tag.
template <typename ReadAt>
int64_t TrailingTagLength(ReadAt& readAt, int64_t end, int64_t room, bool& ape) {
    uint8_t b[32];
    ape = false;
    if (room >= 128 && readAt(end - 128, b, 3) && std::memcmp(b, "TAG", 3) == 0) return 128;
    // Lyrics3v2: "LYRICSBEGIN", fields, six digits of their size, "LYRICS200".
    if (room >= 15 + 11 && readAt(end - 15, b, 15) && std::memcmp(b + 6, "LYRICS200", 9) == 0) {
        int64_t size = 0;
        for (int i = 0; i < 6; ++i) size = b[i] >= '0' && b[i] <= '9' && size >= 0 ? size * 10 + (b[i] - '0') : -1;
        if (size >= 11 && size + 15 <= room && readAt(end - 15 - size, b, 11) && std::memcmp(b, "LYRICSBEGIN", 11) == 0)
            return size + 15;
    }
    if (room >= 32 && readAt(end - 32, b, 32) && std::memcmp(b, "APETAGEX", 8) == 0) {
        auto le32 = [&b](int at) {
            return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
        };
        int64_t length = le32(12);                  // items and footer
        if (le32(20) & 0x80000000u) length += 32;  // a header as well
        ape = length >= 32 && length <= room;
        if (ape) return length;
    }
    // An ID3v2 footer: "3DI", version, flags, the tag's syncsafe size without header and footer.
    if (room >= 20 && readAt(end - 10, b, 10) && std::memcmp(b, "3DI", 3) == 0 && b[3] != 0xFF && b[4] != 0xFF &&
        ((b[6] | b[7] | b[8] | b[9]) & 0x80) == 0) {
        const int64_t length = 20 + ((int64_t{b[6]} << 21) | (b[7] << 14) | (b[8] << 7) | b[9]);
        if (length <= room && readAt(end - length, b, 3) && std::memcmp(b, "ID3", 3) == 0) return length;
    }
    return 0;
}

// Walks the tags at the end of the bytes [start, end) inwards; the audio ends where they begin.
int64_t EndOfAudio(FileReader& reader, int64_t start, int64_t end, int64_t* apeFooter = nullptr) {
    auto readAt = [&reader](int64_t pos, uint8_t* out, uint32_t n) {
        uint32_t got = 0;
        return reader.Seek(pos, FILE_BEGIN) == pos && reader.Read(out, n, got) && got == n;
    };
    bool ape = false;
    for (int64_t length = 1; length > 0 && end > start;) {
        length = TrailingTagLength(readAt, end, end - start, ape);
        if (ape && apeFooter && *apeFooter < 0) *apeFooter = end - 32;
        end -= length;
    }
    return end;
}

}  // namespace

int64_t FindApeFooter(FileReader& reader) {
    int64_t footer = -1;
    EndOfAudio(reader, 0, reader.GetSize(), &footer);
    reader.Seek(0, FILE_BEGIN);
    return footer;
}

AudioRange FindAudioRange(FileReader& reader) {
    AudioRange range;
    const int64_t size = reader.GetSize();
    range.end = size > 0 ? size : 0;
    auto readAt = [&reader](int64_t pos, uint8_t* out, uint32_t n) {
        uint32_t got = 0;
        return reader.Seek(pos, FILE_BEGIN) == pos && reader.Read(out, n, got) && got == n;
    };
    uint8_t b[32];
    if (readAt(0, b, 10) && std::memcmp(b, "ID3", 3) == 0 && b[3] != 0xFF && b[4] != 0xFF &&
        ((b[6] | b[7] | b[8] | b[9]) & 0x80) == 0) {
        int64_t length = 10 + ((int64_t{b[6]} << 21) | (b[7] << 14) | (b[8] << 7) | b[9]);
        if (b[5] & 0x10) length += 10;  // footer
        if (length < range.end) range.start = length;
    }
    // Tags at the end, from the last one inwards, in any order: ID3v1, Lyrics3v2, APEv2 (with
    // or without its header) and an ID3v2 tag with a footer. Their bytes can look like frames.
    range.end = EndOfAudio(reader, range.start, range.end);
    reader.Seek(0, FILE_BEGIN);
    return range;
}

namespace {

bool EstimateFrom(FileReader& reader, BlockCache& cache, AudioRange& range, FormatRecord& format,
                  uint32_t& totalSamples) {
    MpegHeader h;
    const int64_t v = FindChain(cache, range.start, range.end, 3, kMaxJunkBytes, h);
    if (v == kNoPosition) return false;
    range.firstFrame = v;
    format = h;
    const uint64_t size = static_cast<uint64_t>(range.end - range.start);
    const uint64_t spf = static_cast<uint64_t>(h.samplesPerFrame);
    VbrTag tag;
    uint8_t first[256];
    const uint32_t firstBytes = static_cast<uint32_t>(h.frameLength) < sizeof first ? h.frameLength : sizeof first;
    uint64_t frames = ReadAt(reader, v, first, firstBytes) && ReadVbrTag(first, firstBytes, h, tag) ? tag.frames : 0;
    // A count of 0, one no frame could hold, or a file under one second leaves the tag
    // unusable; the plain estimate below stands in.
    uint64_t seconds = frames * spf / static_cast<uint64_t>(h.sampleRate);
    if (frames > 0 && frames <= size / 16 && seconds > 0) {
        totalSamples = ClampSamples(frames * spf);
        format.frameLength = static_cast<int32_t>(size / frames);
        uint64_t kbps = ((size * 8) / seconds + 500) / 1000;
        format.bitrate = kbps > INT32_MAX ? INT32_MAX : static_cast<int32_t>(kbps);
    } else {
        totalSamples = ClampSamples(size / static_cast<uint64_t>(h.frameLength) * spf);
    }
    reader.Seek(0, FILE_BEGIN);
    return true;
}

bool ScanFrom(FileReader& reader, BlockCache& cache, AudioRange& range, FormatRecord& format,
              uint32_t& totalSamples) {
    int64_t pos = cache.NextSync(range.start);
    if (pos == kNoPosition) return false;
    uint8_t b[4];
    bool ok = cache.Get4(pos, b);
    int64_t count = 0, sumLength = 0, sumBitrate = 0;
    int64_t prevPos = 0;
    MpegHeader prev, first;
    bool chained = false;  // the frame at pos directly follows the counted frame at prevPos
    bool stored = false;
    while (ok) {
        MpegHeader h;
        if (ParseHeader(b, h) && (count == 0 || SameStream(h, prev))) {
            if (count == 0) {
                first = h;
                range.firstFrame = pos;
            }
            if (count == 1 && !stored) {
                format = first;
                stored = true;
            }
            ++count;
            sumLength += h.frameLength;
            sumBitrate += h.bitrate;
            prev = h;
            prevPos = pos;
            chained = true;
            pos += h.frameLength;
        } else {
            // The frame before a broken link was a false sync (or the last before a tag).
            int64_t restart = pos + 1;
            if (chained) {
                if (count > 0) {
                    --count;
                    sumLength -= prev.frameLength;
                    sumBitrate -= prev.bitrate;
                }
                restart = prevPos + 1;
                chained = false;
            }
            pos = cache.NextSync(restart, restart + kMaxJunkBytes);
            if (pos == kNoPosition) break;
        }
        ok = cache.Get4(pos, b);
    }
    if (count == 0) return false;
    if (!stored) format = first;
    format.frameLength = static_cast<int32_t>(sumLength / count);
    format.bitrate = static_cast<int32_t>(static_cast<double>(sumBitrate) / count + 0.5);
    totalSamples = ClampSamples(static_cast<uint64_t>(count) * static_cast<uint64_t>(format.samplesPerFrame));
    reader.Seek(0, FILE_BEGIN);
    return true;
}

using Measurement = bool (*)(FileReader&, BlockCache&, AudioRange&, FormatRecord&, uint32_t&);

// What both measurements start with: the reader's lock, cleared results, the audio range and
// a cache over the file.
bool Measure(FileReader& reader, FormatRecord& format, uint32_t& totalSamples, AudioRange* rangeOut,
             Measurement measurement) {
    Locked lock(reader.Lock());
    format = FormatRecord();
    totalSamples = 0;
    AudioRange range = FindAudioRange(reader);
    BlockCache cache(reader);
    const bool ok = cache.Ok() && measurement(reader, cache, range, format, totalSamples);
    if (rangeOut) *rangeOut = range;
    return ok;
}

}  // namespace

bool EstimateFile(FileReader& reader, FormatRecord& format, uint32_t& totalSamples, AudioRange* rangeOut) {
    return Measure(reader, format, totalSamples, rangeOut, EstimateFrom);
}

bool ScanFile(FileReader& reader, FormatRecord& format, uint32_t& totalSamples, AudioRange* rangeOut) {
    return Measure(reader, format, totalSamples, rangeOut, ScanFrom);
}

}  // namespace vl

/*
 * Turns a WAVE "fmt " chunk into a PCM conversion stream. ResolveSource checks the chunk and
 * reduces WAVE_FORMAT_EXTENSIBLE to its sub-format's tag. MakeConverter then picks an ADPCM or
 * per-sample converter for a destination width. AcmFormatSuggest derives that width and a matching
 * PCM format, and AcmStreamOpen accepts only destinations that keep the source's channels and
 * rate. BlockConverter does the sizing and bookkeeping in whole blocks and leaves the per-block
 * work to ConvertBlocks.
 */
#include "platform/acm.h"

#include <algorithm>
#include <cstring>

#include "platform/acm_converter.h"

namespace vl {

WaveFormatEx ParseWaveFormat(const std::vector<uint8_t>& fmtChunk) {
    WaveFormatEx f;
    uint8_t bytes[18] = {};
    // The buffer starts zeroed, so a 16-byte chunk without cbSize reads cbSize as 0. The struct is
    // filled by memcpy rather than by casting the chunk's bytes.
    std::memcpy(bytes, fmtChunk.data(), std::min<size_t>(fmtChunk.size(), sizeof(bytes)));
    std::memcpy(&f, bytes, sizeof(f));
    return f;
}

bool BlockConverter::Size(uint32_t bytes, uint32_t& out, uint32_t flags) {
    // Only whole blocks count, rounded down. For example, with 6-byte source and 4-byte
    // destination blocks, 1000 source bytes give 166 blocks, which is 664 bytes. The product is
    // formed in 64 bits and capped at 0xFFFFFFFF.
    if (flags == ACM_STREAMSIZEF_SOURCE)
        out = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(bytes / sourceBlock_) * destBlock_, 0xFFFFFFFFu));
    else if (flags == ACM_STREAMSIZEF_DESTINATION)
        out = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(bytes / destBlock_) * sourceBlock_, 0xFFFFFFFFu));
    else
        return false;
    return true;
}

bool BlockConverter::Convert(AcmStreamHeader& h) {
    // Zeroed first, so a rejected header reports nothing consumed or produced.
    h.sourceLengthUsed = h.destinationLengthUsed = 0;
    if ((h.sourceLength && !h.source) || (h.destinationLength && !h.destination)) return false;
    // The number of blocks is bounded by whichever buffer runs out first. A trailing partial block
    // stays unused, and the caller sees this through sourceLengthUsed.
    uint32_t blocks = std::min(h.sourceLength / sourceBlock_, h.destinationLength / destBlock_);
    if (blocks) ConvertBlocks(h.source, blocks, h.destination);
    h.sourceLengthUsed = blocks * sourceBlock_;
    h.destinationLengthUsed = blocks * destBlock_;
    return true;
}

namespace {

// The GUID tail shared by the KSDATAFORMAT_SUBTYPE_* of the classic format tags.
const uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool ResolveSource(const std::vector<uint8_t>& fmt, AcmSource& out) {
    // 16 bytes cover every field up to wBitsPerSample.
    if (fmt.size() < 16) return false;
    WaveFormatEx f = ParseWaveFormat(fmt);
    out.tag = f.wFormatTag;
    out.channels = f.nChannels;
    out.rate = f.nSamplesPerSec;
    out.blockAlign = f.nBlockAlign;
    out.bits = f.wBitsPerSample;
    // This points at the caller's vector and is valid only while that vector lives.
    out.fmt = &fmt;
    if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        // cbSize 22: valid bits, channel mask, sub-format GUID.
        if (fmt.size() < 40 || f.cbSize < 22) return false;
        // The GUID follows the 18-byte header, the 2-byte valid bits and the 4-byte channel mask.
        const uint8_t* guid = fmt.data() + 24;
        if (std::memcmp(guid + 2, kSubFormatTail, sizeof(kSubFormatTail)) != 0) return false;
        // The sub-format GUID's first two bytes, read little-endian, give the classic tag.
        out.tag = static_cast<uint16_t>(guid[0] | (guid[1] << 8));
        if (out.tag != WAVE_FORMAT_PCM && out.tag != WAVE_FORMAT_IEEE_FLOAT) return false;
    }
    // Channel counts the audio output can play.
    return out.channels >= 1 && out.channels <= 8 && out.rate != 0 && out.blockAlign != 0;
}

std::unique_ptr<AcmStream> MakeConverter(const std::vector<uint8_t>& fmt, int destBits) {
    AcmSource src;
    if (!ResolveSource(fmt, src)) return nullptr;
    switch (src.tag) {
        case WAVE_FORMAT_IMA_ADPCM: return destBits == 16 ? MakeImaAdpcmConverter(src) : nullptr;
        case WAVE_FORMAT_ADPCM: return destBits == 16 ? MakeMsAdpcmConverter(src) : nullptr;
        default: return MakeSampleConverter(src, destBits);
    }
}

// PCM keeps its width (plain or extensible, 20 bits in 24 as 24), float becomes 32-bit, the
// coded formats 16-bit.
int SuggestedBits(const std::vector<uint8_t>& fmt) {
    AcmSource src;
    if (!ResolveSource(fmt, src)) return 16;
    if (src.tag == WAVE_FORMAT_PCM) return src.bits;
    return src.tag == WAVE_FORMAT_IEEE_FLOAT ? 32 : 16;
}

}  // namespace

uint16_t AcmFormatTag(const std::vector<uint8_t>& sourceFormat) {
    AcmSource src;
    return ResolveSource(sourceFormat, src) ? src.tag : 0;
}

bool AcmFormatSuggest(const std::vector<uint8_t>& sourceFormat, WaveFormatEx& destination) {
    int bits = SuggestedBits(sourceFormat);
    // The converter is built only to prove the format is supported, and is then dropped.
    if (!MakeConverter(sourceFormat, bits)) return false;
    WaveFormatEx src = ParseWaveFormat(sourceFormat);
    destination = WaveFormatEx{};
    destination.wFormatTag = WAVE_FORMAT_PCM;
    destination.nChannels = src.nChannels;
    destination.nSamplesPerSec = src.nSamplesPerSec;
    // For example, stereo float suggests 32 bits: a block align of 2*32/8 = 8, which gives 352800
    // bytes per second at 44100 Hz.
    destination.nBlockAlign = static_cast<uint16_t>(src.nChannels * bits / 8);
    destination.nAvgBytesPerSec = src.nSamplesPerSec * destination.nBlockAlign;
    destination.wBitsPerSample = static_cast<uint16_t>(bits);
    return true;
}

std::unique_ptr<AcmStream> AcmStreamOpen(const std::vector<uint8_t>& sourceFormat, const WaveFormatEx& destination) {
    WaveFormatEx src = ParseWaveFormat(sourceFormat);
    // The destination must be PCM with the source's channels and rate, and a block align
    // consistent with its own width. The width then selects the converter.
    if (destination.wFormatTag != WAVE_FORMAT_PCM || destination.nChannels != src.nChannels ||
        destination.nSamplesPerSec != src.nSamplesPerSec ||
        destination.nBlockAlign != destination.nChannels * destination.wBitsPerSample / 8)
        return nullptr;
    return MakeConverter(sourceFormat, destination.wBitsPerSample);
}

}  // namespace vl

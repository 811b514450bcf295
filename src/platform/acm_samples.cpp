// Converters for formats that code each sample on its own: PCM of any common width, IEEE
// float and the two G.711 companding laws.
#include <cmath>
#include <cstring>

#include "platform/acm_converter.h"
#include "platform/sample_width.h"

namespace vl {

namespace {

// One sample at the destination's width.
using SampleDecoder = int32_t (*)(const uint8_t*);

// Unsigned 8-bit samples are centred on 128. Byte 0 gives -32768, 128 gives 0 and 255 gives 32512.
int32_t FromPcm8(const uint8_t* p) { return static_cast<int16_t>((p[0] - 128) * 256); }
int32_t FromPcm16(const uint8_t* p) { return Get16(p); }
// Wider PCM keeps its top 16 bits, rounded.
int32_t FromPcm24(const uint8_t* p) {
    // The three bytes go into the top of a 32-bit word, and the shift right by 8 sign-extends
    // them. For example, 00 00 80 gives -8388608.
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                     static_cast<uint32_t>(p[2]) << 24) >> 8;
    // Adding 0x80 before the shift rounds to nearest. -8388608 gives -32768, but 8388607 gives
    // 32768, one past the int16 range, so the result passes through Clamp16.
    return Clamp16((static_cast<int64_t>(v) + 0x80) >> 8);
}
int32_t FromPcm32(const uint8_t* p) {
    // The top byte is widened to uint32_t before the shift by 24. Rounding is done in int64_t, so
    // adding 0x8000 to 0x7FFFFFFF cannot overflow and gives 32768 before the clamp.
    int32_t v = static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    return Clamp16((static_cast<int64_t>(v) + 0x8000) >> 16);
}
int32_t FromFloat(double x) {
    // Only NaN compares unequal to itself.
    if (!(x == x)) return 0;  // NaN
    // The value is bounded to ±2 before scaling, so lrint sees at most ±65536, and Clamp16 then
    // brings it to 16 bits. For example, 1.0 scales to 32768 and -1.0 to -32768.
    return Clamp16(static_cast<int64_t>(std::lrint(std::fmax(-2.0, std::fmin(2.0, x)) * 32768.0)));
}
// An IEEE sample of type T brought to an integer by `to`.
template <typename T, int32_t (*to)(double)>
int32_t FromIeee(const uint8_t* p) {
    // memcpy reads the value without relying on the alignment of the source bytes.
    T x;
    std::memcpy(&x, p, sizeof x);
    return to(x);
}

int16_t ExpandMuLaw(uint8_t u) {
    u = static_cast<uint8_t>(~u);
    int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
    return static_cast<int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
}
int16_t ExpandALaw(uint8_t a) {
    a ^= 0x55;
    int t = (a & 0x0F) << 4;
    int segment = (a & 0x70) >> 4;
    if (segment == 0)
        t += 8;
    else
        t = (t + 0x108) << (segment - 1);
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

struct LawTables {
    int16_t alaw[256];
    int16_t mulaw[256];
    // The tables are filled once from the expansion functions, so decoding a sample is a single
    // array lookup.
    LawTables() {
        for (int i = 0; i < 256; ++i) {
            alaw[i] = ExpandALaw(static_cast<uint8_t>(i));
            mulaw[i] = ExpandMuLaw(static_cast<uint8_t>(i));
        }
    }
};
const LawTables& Laws() {
    // A function-local static is built on first use, and that construction is thread-safe in C++11
    // and later.
    static const LawTables tables;
    return tables;
}
int32_t FromALaw(const uint8_t* p) { return Laws().alaw[p[0]]; }
int32_t FromMuLaw(const uint8_t* p) { return Laws().mulaw[p[0]]; }

class SampleConverter : public BlockConverter {
public:
    // One block is one frame. For example, stereo 24-bit to 16-bit gives 6 source bytes per block
    // and 4 destination bytes.
    SampleConverter(uint32_t channels, uint32_t sourceBytes, int destBits, SampleDecoder decode)
        : BlockConverter(channels * sourceBytes, channels * static_cast<uint32_t>(destBits / 8)),
          channels_(channels), sourceBytes_(sourceBytes), destBits_(destBits), decode_(decode) {}

protected:
    void ConvertBlocks(const uint8_t* source, uint32_t blocks, uint8_t* destination) override {
        const uint32_t samples = blocks * channels_;
        const uint32_t destBytes = static_cast<uint32_t>(destBits_ / 8);
        // Channels are interleaved, so samples run over blocks times channels, each stepping
        // sourceBytes_ in and destBits_/8 out.
        for (uint32_t i = 0; i < samples; ++i)
            WritePcmSample(destination + destBytes * i, destBits_, decode_(source + i * sourceBytes_));
    }

private:
    uint32_t channels_;
    uint32_t sourceBytes_;
    int destBits_;
    SampleDecoder decode_;
};

// Same layout on both sides.
class CopyConverter : public BlockConverter {
public:
    explicit CopyConverter(uint32_t frameBytes) : BlockConverter(frameBytes, frameBytes), frame_(frameBytes) {}

protected:
    void ConvertBlocks(const uint8_t* source, uint32_t blocks, uint8_t* destination) override {
        // Frames are the same size on both sides, so all blocks are copied in a single memcpy.
        std::memcpy(destination, source, static_cast<size_t>(blocks) * frame_);
    }

private:
    uint32_t frame_;
};

// 16-bit output from every format; float also as 32-bit, which keeps all of its resolution.
SampleDecoder DecoderFor(uint16_t tag, uint16_t bits, int destBits) {
    // A 32-bit destination is offered only for float sources, 32 or 64 bits wide. Every other
    // source decodes only to 16 bits.
    if (destBits == 32) {
        if (tag != WAVE_FORMAT_IEEE_FLOAT) return nullptr;
        return bits == 32 ? FromIeee<float, FloatToPcm32> : bits == 64 ? FromIeee<double, FloatToPcm32> : nullptr;
    }
    if (destBits != 16) return nullptr;
    switch (tag) {
        case WAVE_FORMAT_PCM:
            if (bits == 8) return FromPcm8;
            if (bits == 16) return FromPcm16;
            if (bits == 24) return FromPcm24;
            if (bits == 32) return FromPcm32;
            return nullptr;
        case WAVE_FORMAT_IEEE_FLOAT:
            if (bits == 32) return FromIeee<float, FromFloat>;
            if (bits == 64) return FromIeee<double, FromFloat>;
            return nullptr;
        case WAVE_FORMAT_ALAW: return bits == 8 ? FromALaw : nullptr;
        case WAVE_FORMAT_MULAW: return bits == 8 ? FromMuLaw : nullptr;
        default: return nullptr;
    }
}

}  // namespace

std::unique_ptr<AcmStream> MakeSampleConverter(const AcmSource& src, int destBits) {
    const uint32_t sampleBytes = src.bits / 8u;
    // The source is first checked against the 16-bit table, whatever destBits is, and its block
    // align must equal channels times sample bytes. For example, stereo 24-bit must have a block
    // align of 6.
    if (DecoderFor(src.tag, src.bits, 16) == nullptr || src.blockAlign != src.channels * sampleBytes) return nullptr;
    // PCM kept at its own width is copied frame by frame. AcmFormatSuggest always asks for that
    // width for PCM sources.
    if (src.tag == WAVE_FORMAT_PCM && src.bits == destBits) return std::make_unique<CopyConverter>(src.blockAlign);
    SampleDecoder decode = DecoderFor(src.tag, src.bits, destBits);
    if (!decode) return nullptr;
    return std::make_unique<SampleConverter>(src.channels, sampleBytes, destBits, decode);
}

}  // namespace vl

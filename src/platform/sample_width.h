#pragma once
// Signed little-endian PCM from one sample width to another, for a device that does not take the
// source's: 16-bit, packed 24-bit and 32-bit. Widening is exact (the sample moves up, zeros
// below); narrowing is the one place samples lose bits, so it adds triangular dither of one step
// of the narrower width before it rounds, and saturates.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vl {

// One signed little-endian sample of 16, 24 (packed) or 32 bits, at its own scale.
inline int32_t ReadPcmSample(const uint8_t* p, int bits) {
    if (bits == 16) {
        int16_t s;
        std::memcpy(&s, p, sizeof s);
        return s;
    }
    if (bits == 24) {
        const uint32_t u = (uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24);
        return static_cast<int32_t>(u) >> 8;
    }
    int32_t s;
    std::memcpy(&s, p, sizeof s);
    return s;
}

inline void WritePcmSample(uint8_t* p, int bits, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int k = 0; k < bits / 8; ++k) p[k] = static_cast<uint8_t>(u >> (8 * k));
}

// A float sample (full scale +-1.0) as a 32-bit one in one step: scaled by 2^31, rounded to
// the nearest, saturated; no dither, as libswresample turns float into 32-bit. NaN is silence.
inline int32_t FloatToPcm32(double x) {
    if (!(x == x)) return 0;
    const double v = std::nearbyint(x * 2147483648.0);
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

class SampleWidth {
public:
    // The widths a device is tried at for a source of `bits`, nearest first: the source's own,
    // then wider ones (no loss), then narrower ones. `out` gets up to three; returns the count.
    static int Candidates(int bits, int out[3]);

    // samples from fromBits to toBits (16, 24 or 32 each); nothing is allocated.
    void Convert(const uint8_t* from, int fromBits, uint8_t* to, int toBits, size_t samples);

private:
    uint32_t noise_ = 0x9E3779B9u;  // the dither's generator state
};

}  // namespace vl

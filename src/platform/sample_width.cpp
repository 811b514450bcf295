#include "platform/sample_width.h"

#include <algorithm>
#include <cstring>

namespace vl {

namespace {

int64_t Read(const uint8_t* p, int bits) {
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

void Write(uint8_t* p, int bits, int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int k = 0; k < bits / 8; ++k) p[k] = static_cast<uint8_t>(u >> (8 * k));
}

}  // namespace

int SampleWidth::Candidates(int bits, int out[3]) {
    switch (bits) {
    case 16: out[0] = 16, out[1] = 24, out[2] = 32; return 3;
    case 24: out[0] = 24, out[1] = 32, out[2] = 16; return 3;
    case 32: out[0] = 32, out[1] = 24, out[2] = 16; return 3;
    default: out[0] = bits; return 1;
    }
}

void SampleWidth::Convert(const uint8_t* from, int fromBits, uint8_t* to, int toBits, size_t samples) {
    const int fromBytes = fromBits / 8, toBytes = toBits / 8;
    if (toBits >= fromBits) {
        const int shift = toBits - fromBits;
        for (size_t i = 0; i < samples; ++i)
            Write(to + i * toBytes, toBits, static_cast<int64_t>(static_cast<uint64_t>(Read(from + i * fromBytes, fromBits)) << shift));
        return;
    }
    const int shift = fromBits - toBits;
    const int64_t step = int64_t{1} << shift;
    const int64_t top = (int64_t{1} << (toBits - 1)) - 1;
    for (size_t i = 0; i < samples; ++i) {
        // Two uniform values of one step each: triangular noise of +-1 step.
        noise_ = noise_ * 1664525u + 1013904223u;
        const int64_t a = noise_ >> (32 - shift);
        noise_ = noise_ * 1664525u + 1013904223u;
        const int64_t b = noise_ >> (32 - shift);
        const int64_t v = Read(from + i * fromBytes, fromBits) + a - b + step / 2;
        Write(to + i * toBytes, toBits, std::clamp<int64_t>(v >> shift, -top - 1, top));
    }
}

}  // namespace vl

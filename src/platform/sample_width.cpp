/*
 * Converts packed signed little-endian PCM between 16, 24 and 32-bit widths, and ranks the widths
 * to try on a device. Convert keeps its dither generator in noise_ across calls, so the noise runs
 * on from block to block.
 */
#include "platform/sample_width.h"

#include <algorithm>

namespace vl {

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
    // Equal widths also take this branch, with a shift of 0, which is a plain copy.
    if (toBits >= fromBits) {
        const int shift = toBits - fromBits;
        for (size_t i = 0; i < samples; ++i)
            WritePcmSample(to + i * toBytes, toBits, static_cast<int32_t>(static_cast<uint32_t>(ReadPcmSample(from + i * fromBytes, fromBits)) << shift));
        return;
    }
    const int shift = fromBits - toBits;
    const int64_t step = int64_t{1} << shift;
    const int64_t top = (int64_t{1} << (toBits - 1)) - 1;
    for (size_t i = 0; i < samples; ++i) {
        // Two uniform values of one step each: triangular noise of +-1 step.
        noise_ = noise_ * 1664525u + 1013904223u;
        // The top shift bits of the state give a uniform value from 0 to step-1.
        const int64_t a = noise_ >> (32 - shift);
        noise_ = noise_ * 1664525u + 1013904223u;
        const int64_t b = noise_ >> (32 - shift);
        const int64_t v = int64_t{ReadPcmSample(from + i * fromBytes, fromBits)} + a - b + step / 2;
        // Adding step/2 rounds to the nearest value, and the sum can leave the range. For 24 to 16
        // bits, 8388607 plus up to 255 plus 128, shifted by 8, gives 32768, which is clamped to
        // 32767.
        WritePcmSample(to + i * toBytes, toBits, static_cast<int32_t>(std::clamp<int64_t>(v >> shift, -top - 1, top)));
    }
}

}  // namespace vl

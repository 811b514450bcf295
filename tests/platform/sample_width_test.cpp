// Samples brought to a device's width: exact when it is wider, dithered once when narrower.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/sample_width.h"

namespace vl {
namespace {

std::vector<uint8_t> Pack(const std::vector<int64_t>& values, int bits) {
    std::vector<uint8_t> out(values.size() * bits / 8);
    for (size_t i = 0; i < values.size(); ++i)
        for (int k = 0; k < bits / 8; ++k) out[i * bits / 8 + k] = static_cast<uint8_t>(static_cast<uint64_t>(values[i]) >> (8 * k));
    return out;
}

int64_t At(const std::vector<uint8_t>& bytes, int bits, size_t i) {
    uint32_t u = 0;
    for (int k = 0; k < bits / 8; ++k) u |= static_cast<uint32_t>(bytes[i * bits / 8 + k]) << (8 * k + 32 - bits);
    return static_cast<int32_t>(u) >> (32 - bits);
}

TEST(SampleWidth, WiderIsExactNarrowerIsDitheredOnceAndSaturates) {
    struct Row {
        int from, to;
        int64_t value;
        double expected;  // in steps of the narrower width; the mean of many dithered samples
        double meanTolerance = 0.05;  // at full scale the dither is cut on one side
    };
    const Row rows[] = {
        {16, 24, -12345, -12345.0 * 256},      {16, 32, 32767, 32767.0 * 65536},
        {24, 32, -8388608, -8388608.0 * 256},  {24, 16, 1000 * 256 + 64, 1000.25},
        {32, 16, -(5 << 16) - (1 << 15), -5.5}, {32, 24, 77 * 256 + 192, 77.75},
        {32, 16, 2147483647, 32767, 0.2},      {24, 16, -8388608, -32768, 0.2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to) + ": " + std::to_string(row.value));
        const size_t n = 4000;
        const std::vector<uint8_t> in = Pack(std::vector<int64_t>(n, row.value), row.from);
        std::vector<uint8_t> out(n * row.to / 8);
        SampleWidth width;
        width.Convert(in.data(), row.from, out.data(), row.to, n);
        double sum = 0;
        for (size_t i = 0; i < n; ++i) {
            const int64_t v = At(out, row.to, i);
            sum += static_cast<double>(v);
            if (row.to > row.from) {
                ASSERT_EQ(v, static_cast<int64_t>(row.expected)) << "widening is exact";
            } else {
                ASSERT_LE(std::abs(static_cast<double>(v) - row.expected), 1.5) << "one step of dither at most";
            }
        }
        EXPECT_NEAR(sum / n, row.expected, row.to > row.from ? 0 : row.meanTolerance);
    }
    int widths[3];
    ASSERT_EQ(SampleWidth::Candidates(24, widths), 3);
    EXPECT_EQ(widths[0], 24);
    EXPECT_EQ(widths[1], 32);  // wider first: nothing lost
    EXPECT_EQ(widths[2], 16);
}

// Float to 32 bits: the full scale, rounding to the nearest (halves to even), saturation, NaN.
TEST(SampleWidth, FloatBecomesThirtyTwoBitsInOneStep) {
    const double step = 1.0 / 2147483648.0;
    const struct {
        double x;
        int32_t expected;
    } rows[] = {
        {0.0, 0},           {0.5, 1 << 30},       {-1.0, INT32_MIN},     {1.0, INT32_MAX},
        {7.4, INT32_MAX},   {-3.0, INT32_MIN},    {2.5 * step, 2},       {-1.6 * step, -2},
        {1.0 - step, INT32_MAX}, {std::nan(""), 0},
    };
    for (const auto& row : rows) EXPECT_EQ(FloatToPcm32(row.x), row.expected) << row.x;
}

}  // namespace
}  // namespace vl

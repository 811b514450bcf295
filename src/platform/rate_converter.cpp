#include "platform/rate_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/sample_width.h"

namespace vl {

namespace {

constexpr int kPhases = 256;         // kernel rows per input frame; between two rows taps are interpolated
constexpr int kCrossings = 32;       // zero crossings of the kernel on each side
constexpr int kMaxHalf = 256;        // bounds the kernel when the rate drops steeply
constexpr double kPassband = 0.92;   // the cut-off, as a part of the narrower Nyquist frequency
constexpr double kPi = 3.14159265358979323846;

double InputSample(const uint8_t* p, int bits) {
    if (bits == 8) return (p[0] - 128) / 128.0;
    return ReadPcmSample(p, bits) / static_cast<double>(int64_t{1} << (bits - 1));
}

}  // namespace

bool RateConverter::Configure(int inRate, int outRate, int channels, int inBits, uint32_t maxInFrames) {
    if (inRate <= 0 || outRate <= 0 || channels <= 0 || maxInFrames == 0 ||
        (inBits != 8 && inBits != 16 && inBits != 24 && inBits != 32))
        return false;
    inRate_ = inRate;
    outRate_ = outRate;
    channels_ = channels;
    inBits_ = inBits;
    maxIn_ = maxInFrames;
    // When the rate drops, the cut-off drops with it and the kernel widens to keep its crossings.
    const double cutoff = kPassband * std::min(1.0, static_cast<double>(outRate) / inRate);
    half_ = std::min(kMaxHalf, static_cast<int>(std::ceil(kCrossings / cutoff)));
    const int width = 2 * half_;
    try {
        kernel_.assign(static_cast<size_t>(kPhases + 1) * width, 0.0f);
        taps_.assign(width, 0.0f);
        history_.assign((static_cast<size_t>(width) + maxInFrames) * channels, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int p = 0; p <= kPhases; ++p) {
        float* row = &kernel_[static_cast<size_t>(p) * width];
        double sum = 0;
        for (int i = 0; i < width; ++i) {
            // Tap i weighs history frame at_ - half_ + 1 + i, at this distance from the output.
            const double x = (i - half_ + 1) - static_cast<double>(p) / kPhases;
            const double sinc = x == 0 ? 1.0 : std::sin(kPi * cutoff * x) / (kPi * cutoff * x);
            const double window = 0.42 + 0.5 * std::cos(kPi * x / half_) + 0.08 * std::cos(2 * kPi * x / half_);
            row[i] = static_cast<float>(sinc * std::max(0.0, window));
            sum += row[i];
        }
        // Each row passes a constant level exactly.
        for (int i = 0; i < width; ++i) row[i] = static_cast<float>(row[i] / sum);
    }
    Reset();
    return true;
}

uint32_t RateConverter::MaxOutFrames(uint32_t inFrames) const {
    return static_cast<uint32_t>((uint64_t{inFrames} * outRate_ + inRate_ - 1) / inRate_ + 2);
}

void RateConverter::Reset() {
    // Silence before the first frame, so that the first output stands on it.
    held_ = static_cast<uint32_t>(half_ - 1);
    std::fill(history_.begin(), history_.begin() + static_cast<long>(held_) * channels_, 0.0);
    at_ = held_;
    fraction_ = 0;
}

uint32_t RateConverter::Process(const uint8_t* in, uint32_t inFrames, int32_t* out) {
    inFrames = std::min(inFrames, maxIn_);
    const int bytes = inBits_ / 8;
    double* tail = &history_[static_cast<size_t>(held_) * channels_];
    for (size_t i = 0; i < static_cast<size_t>(inFrames) * channels_; ++i) tail[i] = InputSample(in + i * bytes, inBits_);
    held_ += inFrames;

    const int width = 2 * half_;
    uint32_t made = 0;
    while (at_ + half_ < held_) {
        // The taps at this output's fraction of a frame, between two rows of the table.
        const double position = static_cast<double>(fraction_) * kPhases / outRate_;
        const int row = std::min(kPhases - 1, static_cast<int>(position));
        const float mix = static_cast<float>(position - row);
        const float* a = &kernel_[static_cast<size_t>(row) * width];
        const float* b = a + width;
        for (int i = 0; i < width; ++i) taps_[i] = a[i] + mix * (b[i] - a[i]);
        const double* first = &history_[static_cast<size_t>(at_ - half_ + 1) * channels_];
        for (int c = 0; c < channels_; ++c) {
            double sum = 0;
            for (int i = 0; i < width; ++i) sum += taps_[i] * first[static_cast<size_t>(i) * channels_ + c];
            out[static_cast<size_t>(made) * channels_ + c] = FloatToPcm32(sum);
        }
        ++made;
        fraction_ += static_cast<uint64_t>(inRate_);
        at_ += static_cast<uint32_t>(fraction_ / outRate_);
        fraction_ %= static_cast<uint64_t>(outRate_);
    }
    // Keep what the next outputs still reach.
    const uint32_t keepFrom = std::min(held_, at_ + 1 - static_cast<uint32_t>(half_));
    if (keepFrom > 0) {
        std::memmove(history_.data(), &history_[static_cast<size_t>(keepFrom) * channels_],
                     sizeof(double) * (held_ - keepFrom) * channels_);
        held_ -= keepFrom;
        at_ -= keepFrom;
    }
    return made;
}

}  // namespace vl

/*
 * Lowers a sample rate by a whole factor. Start builds a low-pass filter for the factor and sizes
 * the per-channel buffers, Reset zeroes the history and phase, and Run filters each channel and
 * keeps every factor-th sample. Start must come before Run. Run's output pointers stay good only
 * until the next Run, which reuses the same vectors. The phase carries over between calls, so
 * blocks of any size join seamlessly.
 */
#include "rate_divider.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

unsigned RateDivider::FactorFor(unsigned rate) {
    unsigned factor = 1;
    while (rate / factor > kMaxOutputRate) ++factor;
    return factor;
}

void RateDivider::Start(unsigned factor, unsigned channels, unsigned bits) {
    factor_ = std::max(1u, factor);
    bits = std::clamp(bits, 4u, 32u);
    // 16 bits gives the range -32768 to 32767.
    high_ = (int64_t{1} << (bits - 1)) - 1;
    low_ = -(int64_t{1} << (bits - 1));
    taps_.clear();
    if (factor_ > 1) {
        // 16 taps per factor, cut off at half the new rate, Blackman window, unity gain.
        const int count = static_cast<int>(16 * factor_ + 1);
        const double middle = (count - 1) / 2.0, cutoff = 0.5 / factor_;
        const double pi = std::acos(-1.0);
        double sum = 0;
        for (int k = 0; k < count; ++k) {
            const double x = k - middle;
            const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * pi * cutoff * x) / (pi * x);
            const double window = 0.42 - 0.5 * std::cos(2 * pi * k / (count - 1)) + 0.08 * std::cos(4 * pi * k / (count - 1));
            taps_.push_back(sinc * window);
            sum += taps_.back();
        }
        // Dividing by the sum makes the gain at DC exactly 1.
        for (double& t : taps_) t /= sum;
    }
    history_.assign(channels, {});
    out_.assign(channels, {});
    outputs_.assign(channels, nullptr);
    Reset();
}

void RateDivider::Reset() {
    phase_ = 0;
    // Zeros make the first samples after a start or seek filter against silence.
    const size_t keep = taps_.empty() ? 0 : taps_.size() - 1;
    for (std::vector<int32_t>& h : history_) h.assign(keep, 0);
}

unsigned RateDivider::Run(const int32_t* const input[], unsigned count) {
    const size_t keep = taps_.empty() ? 0 : taps_.size() - 1;
    unsigned produced = 0;
    for (size_t c = 0; c < history_.size(); ++c) {
        std::vector<int32_t>& h = history_[c];
        h.insert(h.end(), input[c], input[c] + count);
        std::vector<int32_t>& out = out_[c];
        out.clear();
        unsigned phase = phase_;
        // Sample i of the input is h[keep + i]; one is kept each time the phase comes round.
        for (unsigned i = 0; i < count; ++i) {
            const bool kept = phase == 0;
            if (++phase == factor_) phase = 0;
            if (!kept) continue;
            const int32_t* newest = h.data() + keep + i;
            double acc = 0;
            // newest[-k] reaches back as far as keep samples, which the history always holds.
            for (size_t k = 0; k < taps_.size(); ++k) acc += taps_[k] * newest[-static_cast<std::ptrdiff_t>(k)];
            out.push_back(static_cast<int32_t>(std::clamp<int64_t>(std::llround(acc), low_, high_)));
        }
        // Every channel takes the same count, so the last channel's phase stands for all.
        if (c + 1 == history_.size()) phase_ = phase;
        // Keeps only the last keep samples as the next call's history.
        h.erase(h.begin(), h.end() - static_cast<std::ptrdiff_t>(keep));
        outputs_[c] = out.data();
        produced = static_cast<unsigned>(out.size());
    }
    return produced;
}

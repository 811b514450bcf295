#pragma once
// Rates no sound device plays (705.6 or 768 kHz and beyond) come out at an integer fraction of
// theirs: each channel is low-pass filtered below the new Nyquist frequency (a windowed-sinc
// filter) and every factor-th sample kept. The filter delays the sound by 8 samples of the new
// rate (under 25 microseconds at 352.8 kHz); the length in samples is the source's divided by
// the factor.
#include <cstdint>
#include <vector>

class RateDivider {
public:
    // The rates the output is asked to play up to; the factor for a source rate (1: as it is).
    static constexpr unsigned kMaxOutputRate = 384000;
    static unsigned FactorFor(unsigned rate);

    // Starts over (a new file, a seek) with channels of samples of bits each.
    void Start(unsigned factor, unsigned channels, unsigned bits);
    void Reset();
    unsigned Factor() const { return factor_; }
    // Takes count samples of each channel (factor above 1); the samples that come out are at
    // Output(), as many as returned.
    unsigned Run(const int32_t* const input[], unsigned count);
    const int32_t* const* Output() const { return outputs_.data(); }

private:
    unsigned factor_ = 1;
    int64_t low_ = 0, high_ = 0;  // the range of a sample
    std::vector<double> taps_;
    std::vector<std::vector<int32_t>> history_;  // per channel: the last taps - 1 samples, then the new ones
    std::vector<std::vector<int32_t>> out_;
    std::vector<const int32_t*> outputs_;
    unsigned phase_ = 0;  // samples taken since the last one kept
};

#pragma once
// The equalizer's ten bands: which MPEG subbands each one scales and what a slider step means.

namespace vl {

// Equalizer band of each of the 32 subbands, lowest first; a subband covers sampleRate / 64 Hz.
constexpr int kSubbandBand[32] = {0, 1, 2, 3, 4, 5, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8,
                                  8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
constexpr int kEqualizerBands = 10;
// The most any frequency is raised, band and preamp together, in dB.
constexpr double kEqualizerMaxBoostDb = 18.0;

// The first and last subband of band; -1 for a band that is not there.
constexpr void EqualizerBandSubbands(int band, int& first, int& last) {
    first = last = -1;
    for (int i = 0; i < 32; ++i)
        if (kSubbandBand[i] == band) {
            if (first < 0) first = i;
            last = i;
        }
}

// The middle of the frequencies band scales at sampleRate, in Hz.
constexpr int EqualizerBandCentreHz(int band, int sampleRate) {
    int first = -1, last = -1;
    EqualizerBandSubbands(band, first, last);
    return first < 0 ? 0 : static_cast<int>((first + last + 1) * static_cast<long long>(sampleRate) / 128);
}

// Slider step to dB: 31 is exactly 0 dB, 0 is +20 dB, 63 is -20 dB.
constexpr double EqualizerStepToDb(int step) { return step == 31 ? 0.0 : 20.0 - step * 40.0 / 63.0; }

}  // namespace vl

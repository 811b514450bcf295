#pragma once
// The filters of the ten-band equalizer that runs over decoded PCM (inputs without their own
// equalizer): band 0 a low shelf over the first subband's range, bands 1-8 peaking filters at the
// middle of their subband ranges, band 9 a high shelf from the first subband of its range. All
// frequencies are fractions of the sample rate, so the design holds at every rate.
//
// Neighbouring bands overlap, so each filter's gain is solved for: with the gains of
// FilterEqualizerGains every band's centre gets the level the subband equalizer gives it.
#include "engine/effects/equalizer_bands.h"
#include "engine/types.h"

namespace vl {

// One second-order section, normalised (a0 = 1): y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// What the sliders ask for: a flat gain and each filter's gain, in dB.
struct EqualizerGains {
    double flatDb = 0;
    double bandDb[kEqualizerBands] = {};
};

// The level (dB) the subband equalizer gives band's frequencies: band plus preamp, at most the
// boost limit.
double SubbandEqualizerLevelDb(const EqualizerParams& params, int band);

// The flat gain and filter gains that put every band centre at SubbandEqualizerLevelDb.
EqualizerGains FilterEqualizerGains(const EqualizerParams& params);

// Band's filter at gainDb.
Biquad EqualizerBandFilter(int band, double gainDb);

// A filter's response at a fraction of the sample rate (0..0.5), in dB.
double BiquadResponseDb(const Biquad& f, double frequency);

// The centre of band as a fraction of the sample rate.
double EqualizerBandCentre(int band);

}  // namespace vl

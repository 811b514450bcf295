#include "engine/effects/equalizer_design.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace vl {

namespace {

// A filter asked for more than this is held at it: only settings far apart in neighbouring bands
// ask for it, and the response stays bounded.
constexpr double kMostFilterDb = 30.0;
// The gain at which the bands' overlap is measured for the solve.
constexpr double kProbeDb = 12.0;
constexpr int kRefinements = 4;

Biquad Normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return Biquad{static_cast<float>(b0 / a0), static_cast<float>(b1 / a0), static_cast<float>(b2 / a0),
                  static_cast<float>(a1 / a0), static_cast<float>(a2 / a0)};
}

// Shelves of slope 1 with their half-gain point at frequency; peaking filters of bandwidth
// frequency / q.
Biquad Shelf(bool low, double frequency, double gainDb) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2 * std::numbers::pi * frequency;
    const double cs = std::cos(w), root = 2 * std::sqrt(a) * std::sin(w) / 2 * std::numbers::sqrt2;
    const double s = low ? 1.0 : -1.0;  // the high shelf is the low one mirrored
    return Normalised(a * ((a + 1) - s * (a - 1) * cs + root), s * 2 * a * ((a - 1) - s * (a + 1) * cs),
                      a * ((a + 1) - s * (a - 1) * cs - root), (a + 1) + s * (a - 1) * cs + root,
                      -s * 2 * ((a - 1) + s * (a + 1) * cs), (a + 1) + s * (a - 1) * cs - root);
}

Biquad Peak(double frequency, double q, double gainDb) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2 * std::numbers::pi * frequency;
    const double alpha = std::sin(w) / (2 * q), cs = std::cos(w);
    return Normalised(1 + alpha * a, -2 * cs, 1 - alpha * a, 1 + alpha / a, -2 * cs, 1 - alpha / a);
}

// Solves m x = v in place (v becomes x); m is overwritten. Partial pivoting.
void Solve(double m[kEqualizerBands][kEqualizerBands], double v[kEqualizerBands]) {
    constexpr int n = kEqualizerBands;
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
        std::swap(m[col], m[pivot]);
        std::swap(v[col], v[pivot]);
        for (int r = col + 1; r < n; ++r) {
            const double f = m[r][col] / m[col][col];
            for (int c = col; c < n; ++c) m[r][c] -= f * m[col][c];
            v[r] -= f * v[col];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        for (int c = r + 1; c < n; ++c) v[r] -= m[r][c] * v[c];
        v[r] /= m[r][r];
    }
}

// How much of a probe gain in each band reaches each centre: overlap[centre][band].
struct Overlap {
    double m[kEqualizerBands][kEqualizerBands];
    Overlap() {
        for (int band = 0; band < kEqualizerBands; ++band) {
            const Biquad f = EqualizerBandFilter(band, kProbeDb);
            for (int c = 0; c < kEqualizerBands; ++c) m[c][band] = BiquadResponseDb(f, EqualizerBandCentre(c)) / kProbeDb;
        }
    }
};

}  // namespace

double EqualizerBandCentre(int band) {
    int first, last;
    EqualizerBandSubbands(band, first, last);
    return (first + last + 1) / 128.0;
}

double SubbandEqualizerLevelDb(const EqualizerParams& params, int band) {
    return std::min(EqualizerStepToDb(params.band[band]) + EqualizerStepToDb(params.preamp), kEqualizerMaxBoostDb);
}

Biquad EqualizerBandFilter(int band, double gainDb) {
    int first, last;
    EqualizerBandSubbands(band, first, last);
    if (band == 0) return Shelf(true, (last + 1) / 64.0, gainDb);
    if (band == kEqualizerBands - 1) return Shelf(false, first / 64.0, gainDb);
    const double width = (last + 1 - first) / 64.0;
    return Peak(EqualizerBandCentre(band), EqualizerBandCentre(band) / width, gainDb);
}

double BiquadResponseDb(const Biquad& f, double frequency) {
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * frequency), z2 = z1 * z1;
    const std::complex<double> num = double(f.b0) + double(f.b1) * z1 + double(f.b2) * z2;
    const std::complex<double> den = 1.0 + double(f.a1) * z1 + double(f.a2) * z2;
    return 20 * std::log10(std::abs(num) / std::abs(den));
}

EqualizerGains FilterEqualizerGains(const EqualizerParams& params) {
    static const Overlap overlap;
    EqualizerGains out;
    out.flatDb = std::min(EqualizerStepToDb(params.preamp), kEqualizerMaxBoostDb);
    double target[kEqualizerBands];
    bool any = false;
    for (int b = 0; b < kEqualizerBands; ++b) {
        target[b] = SubbandEqualizerLevelDb(params, b) - out.flatDb;
        any = any || target[b] != 0;
    }
    if (!any) return out;
    // A linear first guess, then a few corrections by the filters' true responses.
    double miss[kEqualizerBands];
    std::copy(std::begin(target), std::end(target), miss);
    for (int round = 0; round <= kRefinements; ++round) {
        double m[kEqualizerBands][kEqualizerBands];
        std::copy(&overlap.m[0][0], &overlap.m[0][0] + kEqualizerBands * kEqualizerBands, &m[0][0]);
        Solve(m, miss);
        for (int b = 0; b < kEqualizerBands; ++b)
            out.bandDb[b] = std::clamp(out.bandDb[b] + miss[b], -kMostFilterDb, kMostFilterDb);
        if (round == kRefinements) break;
        for (int c = 0; c < kEqualizerBands; ++c) miss[c] = target[c];
        for (int b = 0; b < kEqualizerBands; ++b) {
            const Biquad f = EqualizerBandFilter(b, out.bandDb[b]);
            for (int c = 0; c < kEqualizerBands; ++c) miss[c] -= BiquadResponseDb(f, EqualizerBandCentre(c));
        }
    }
    return out;
}

}  // namespace vl

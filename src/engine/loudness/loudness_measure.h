#pragma once
// The loudness of a file as the player decodes it (EBU R128 by libebur128), and the ReplayGain
// values that bring it to the reference of -18 LUFS: what `versolune-play --scan-gain` prints
// and what the background measure keeps for files without gain tags.
//
// Each call decodes on an engine of its own (no gain, no effects, the "null-fast" device), so it
// never touches the program's sound device; the decoder plug-ins are the process's own, so a
// program that plays measures in a process of its own (LoudnessScanner).
#include <ebur128.h>

#include <memory>
#include <string>
#include <vector>

namespace vl {

constexpr double kReferenceLufs = -18.0;

struct LoudnessMeterDeleter {
    void operator()(ebur128_state* state) const;
};
using LoudnessMeter = std::unique_ptr<ebur128_state, LoudnessMeterDeleter>;

// Decodes the whole file into a new meter (integrated loudness and sample peak); null when it
// cannot be decoded.
LoudnessMeter MeasureLoudness(const std::wstring& path);

struct MeasuredGain {
    double gainDb = 0;  // to the reference
    double peak = 0;    // linear, 1.0 = full scale
};
// One track's gain; false when the meter has no loudness (silence).
bool TrackGain(ebur128_state* meter, MeasuredGain& out);
// The gain of the tracks taken together (an album).
bool AlbumGain(const std::vector<ebur128_state*>& meters, MeasuredGain& out);

}  // namespace vl

#pragma once
// The ReplayGain values a file's tags carry, from whichever tag kind it has: ID3v2 TXXX
// frames, Vorbis and Opus comments, APE items, MP4 freeform atoms, ASF attributes (all named
// REPLAYGAIN_TRACK_GAIN, ..._PEAK, REPLAYGAIN_ALBUM_GAIN, ..._PEAK); Opus R128_TRACK_GAIN and
// R128_ALBUM_GAIN (Q7.8 dB relative to -23 LUFS, brought to the ReplayGain reference of
// -18 LUFS); and, apart from them, the radio gain and peak in an MPEG file's LAME tag.
#include <cstddef>
#include <string>

#include "engine/types.h"

namespace vl {

ReplayGainTags ReadReplayGainTags(const std::wstring& path);

// "-6.54 dB", "+2.1", "-6,54 dB" (decimal comma) into dB; false for anything else.
bool ParseGainText(const std::string& text, double& db);
// A LAME tag's radio gain and peak from the first bytes of an MPEG file (the Xing or Info frame).
bool ReadLameGain(const unsigned char* data, size_t size, double& gainDb, double& peak);

}  // namespace vl

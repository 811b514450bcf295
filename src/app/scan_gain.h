#pragma once
// versolune-play --scan-gain: measures the loudness of files (EBU R128, libebur128) as the
// player decodes them and prints the ReplayGain values a tagger would write; writes nothing.
#include <string>
#include <vector>

namespace vl {

// One line a file, "REPLAYGAIN_TRACK_GAIN=-7.25 dB REPLAYGAIN_TRACK_PEAK=0.981234 PATH", then
// one for the files together, "REPLAYGAIN_ALBUM_GAIN=... REPLAYGAIN_ALBUM_PEAK=... album".
// Exit status: 0, or 1 when a file could not be decoded (it is left out of the album).
int ScanGain(const std::vector<std::wstring>& files);

}  // namespace vl

/*
 * Measures each file's loudness and prints its track gain and peak as soon as it is known. The raw
 * state of each meter is collected in album for the album gain computed after the loop, while
 * meters keeps owning those meters until then. A file that cannot be measured sets status 1 and is
 * left out of the album.
 */
#include "app/scan_gain.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/loudness/loudness_measure.h"
#include "platform/printable_text.h"

namespace vl {

int ScanGain(const std::vector<std::wstring>& files) {
    std::vector<LoudnessMeter> meters;
    std::vector<ebur128_state*> album;
    int status = 0;
    for (const std::wstring& file : files) {
        LoudnessMeter meter = MeasureLoudness(file);
        MeasuredGain track;
        if (!meter || !TrackGain(meter.get(), track)) {
            std::fprintf(stderr, "versolune-play: cannot measure %s\n", PrintableText(file).c_str());
            status = 1;
            continue;
        }
        std::printf("REPLAYGAIN_TRACK_GAIN=%.2f dB REPLAYGAIN_TRACK_PEAK=%.6f %s\n", track.gainDb, track.peak,
                    PrintableText(file).c_str());
        album.push_back(meter.get());
        meters.push_back(std::move(meter));
    }
    MeasuredGain gain;
    if (AlbumGain(album, gain))
        std::printf("REPLAYGAIN_ALBUM_GAIN=%.2f dB REPLAYGAIN_ALBUM_PEAK=%.6f album\n", gain.gainDb, gain.peak);
    std::fflush(stdout);
    return status;
}

}  // namespace vl

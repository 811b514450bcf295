#include "engine/input/vorbis_channels.h"

namespace vl {

const uint8_t* VorbisToWaveOrder(int channels) {
    // Vorbis: 3 FL FC FR; 5 FL FC FR BL BR; 6 ... LFE; 7 FL FC FR SL SR BC LFE;
    // 8 FL FC FR SL SR BL BR LFE. Four channels (FL FR BL BR) agree.
    static const uint8_t kThree[] = {0, 2, 1};
    static const uint8_t kFive[] = {0, 2, 1, 3, 4};
    static const uint8_t kSix[] = {0, 2, 1, 5, 3, 4};
    static const uint8_t kSeven[] = {0, 2, 1, 6, 5, 3, 4};
    static const uint8_t kEight[] = {0, 2, 1, 7, 5, 6, 3, 4};
    switch (channels) {
        case 3: return kThree;
        case 5: return kFive;
        case 6: return kSix;
        case 7: return kSeven;
        case 8: return kEight;
        default: return nullptr;
    }
}

void ReorderVorbisFrames(int16_t* samples, size_t frames, int channels) {
    const uint8_t* order = VorbisToWaveOrder(channels);
    if (!order) return;
    int16_t frame[8];
    for (size_t f = 0; f < frames; ++f, samples += channels) {
        for (int c = 0; c < channels; ++c) frame[c] = samples[order[c]];
        for (int c = 0; c < channels; ++c) samples[c] = frame[c];
    }
}

}  // namespace vl

#pragma once
// Vorbis orders the channels of 3 to 8 channel streams otherwise than the WAVE order the
// output takes (FL FR FC LFE BL BR SL SR): 5.1 is FL FC FR BL BR LFE in Vorbis.
#include <cstddef>
#include <cstdint>

namespace vl {

// For each output place, the Vorbis channel that goes there; nullptr when the orders agree.
const uint8_t* VorbisToWaveOrder(int channels);
// Puts interleaved 16-bit frames decoded in Vorbis order into WAVE order, in place.
void ReorderVorbisFrames(int16_t* samples, size_t frames, int channels);

}  // namespace vl

#pragma once
// The metadata frame an encoder puts first in an MPEG file: a Xing ("Xing" or "Info") or VBRI
// frame with the frame count, and LAME's tag inside it with the encoder delay and padding.
// The frame holds no audio: players skip it.
#include <cstdint>

#include "engine/types.h"

namespace vl {

struct VbrTag {
    uint32_t frames = 0;  // audio frames after this one; 0 when the tag does not say
    bool lame = false;    // encoder delay and padding are known
    int encoderDelay = 0;
    int padding = 0;
};

// Reads the tag in the first frame (its header h, `length` bytes from the header on); false
// when the frame is an ordinary audio frame.
bool ReadVbrTag(const uint8_t* frame, uint32_t length, const MpegHeader& h, VbrTag& tag);

// The synthesis filter's delay: decoded audio lags the encoder's input by this many samples.
constexpr int kDecoderDelay = 529;

}  // namespace vl

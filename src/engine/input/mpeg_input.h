#pragma once
// The MPEG audio input: the decode step, over the file scan of mpeg_frames.h.
#include <cstdint>

#include "engine/input/mpeg_frames.h"

namespace vl {

class InputPort;

// Decodes frames of the format record's kind from data into the pending output buffers with
// the slot's decoder; returns the bytes consumed. Stops when it needs more input, or on a seek
// or stop request. On the decode thread (also the MPEG stream's).
uint32_t DecodeBuffer(InputPort& port, const uint8_t* data, uint32_t length);

}  // namespace vl

#pragma once
// The open MPEG file: where its audio lies, how many decoded samples its encoder added, its
// frame index, and where the decode thread starts next.
//
// Open and Close fill and drop it under engineLock; the start point is written by seeks and
// rewinds under decodeLock and taken by the decode thread under the same lock.
#include <cstdint>

#include "engine/input/mpeg_frame_index.h"
#include "engine/input/mpeg_vbr_tag.h"
#include "engine/types.h"

namespace vl {

struct MpegTrack {
    int64_t firstFrame = 0;  // the first audio frame: after tags and the metadata frame
    int64_t audioEnd = 0;    // the end of the audio bytes, before trailing tags
    MpegHeader first;        // the header of the first audio frame
    VbrTag tag;
    // Decoded samples before the encoder's first input sample (its delay and the decoder's),
    // and the samples the encoder added in all (delay and padding); 0 without a LAME tag.
    uint32_t skipFront = 0;
    uint32_t added = 0;
    uint64_t estimatedFrames = 0;  // until the index is complete
    MpegFrameIndex index;

    // Where the decode thread starts: the byte offset of a frame, the decoded samples to
    // drop from there and the samples to play at most (UINT64_MAX: to the end).
    int64_t startOffset = 0;
    uint64_t startSkip = 0;
    uint64_t startLimit = UINT64_MAX;
    bool startPending = false;
};

}  // namespace vl

#include "engine/input/mpeg_frame_walk.h"

#include <cstring>
#include <new>

#include "engine/input/mpeg_frames.h"

namespace vl {

BlockCache::BlockCache(FileReader& reader) : reader_(reader), block_(new (std::nothrow) uint8_t[kBlock]) {}

bool BlockCache::Get4(int64_t pos, uint8_t out[4]) {
    if (!Holds(pos, 4) && (!Load(pos) || have_ < 4)) return false;
    std::memcpy(out, block_.get() + (pos - base_), 4);
    return true;
}

int64_t BlockCache::NextSync(int64_t pos, int64_t limit) {
    while (pos < limit) {
        if (!Holds(pos, 3) && (!Load(pos) || have_ < 3)) return kNoPosition;
        for (uint32_t i = static_cast<uint32_t>(pos - base_); i + 3 <= have_ && base_ + i < limit; ++i)
            if (QuickSyncTest(block_.get() + i)) return base_ + i;
        if (have_ < kBlock) return kNoPosition;
        pos = base_ + have_ - 2;
    }
    return kNoPosition;
}

bool BlockCache::Load(int64_t pos) {
    base_ = -1;
    have_ = 0;
    if (!block_ || pos < 0 || reader_.Seek(pos, FILE_BEGIN) != pos) return false;
    if (!reader_.Read(block_.get(), kBlock, have_)) return false;
    base_ = pos;
    return true;
}

bool SameStream(const MpegHeader& a, const MpegHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

bool HeaderAt(BlockCache& cache, int64_t pos, MpegHeader& h, const MpegHeader* stream) {
    uint8_t b[4];
    return cache.Get4(pos, b) && ParseHeader(b, h) && (!stream || SameStream(h, *stream));
}

namespace {

bool ChainAt(BlockCache& cache, int64_t pos, int64_t end, int chain, MpegHeader& first, const MpegHeader* stream) {
    MpegHeader h;
    if (!HeaderAt(cache, pos, h, stream)) return false;
    first = h;
    for (int i = 1; i < chain; ++i) {
        pos += h.frameLength;
        if (pos == end) return i >= 2;  // a single frame alone is no evidence
        MpegHeader next;
        if (pos > end || !HeaderAt(cache, pos, next, &first)) return false;
        h = next;
    }
    return true;
}

}  // namespace

int64_t FindChain(BlockCache& cache, int64_t from, int64_t end, int chain, int64_t maxJunk, MpegHeader& h,
                  const MpegHeader* stream) {
    const int64_t limit = from + maxJunk < end ? from + maxJunk : end;
    for (int64_t v = cache.NextSync(from, limit); v != kNoPosition; v = cache.NextSync(v + 1, limit))
        if (ChainAt(cache, v, end, chain, h, stream)) return v;
    return kNoPosition;
}

int64_t NextFrame(BlockCache& cache, int64_t pos, const MpegHeader& h, int64_t end, MpegHeader& next) {
    const int64_t at = pos + h.frameLength;
    if (HeaderAt(cache, at, next, &h) && at + next.frameLength <= end) return at;
    const int64_t found = FindChain(cache, at, end, 2, kMaxJunkBytes, next, &h);
    if (found == kNoPosition || found + next.frameLength > end) return kNoPosition;
    return found;
}

}  // namespace vl

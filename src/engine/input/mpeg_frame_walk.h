#pragma once
// Walking an MPEG file frame by frame: a block cache over the file, the first frame of the
// audio and the frame after a given one, with junk between frames skipped within bounds.
#include <cstdint>
#include <memory>

#include "engine/input/file_reader.h"
#include "engine/types.h"

namespace vl {

// Junk read without finding a frame before a search gives up: the rest is not audio.
constexpr int64_t kMaxJunkBytes = int64_t{1} << 20;

// Reads a file through one large block, so that searches over files full of header-like bytes
// cost one pass instead of a read per candidate. Callers hold the reader's lock.
class BlockCache {
public:
    static constexpr uint32_t kBlock = 0x10000;
    explicit BlockCache(FileReader& reader);
    bool Ok() const { return block_ != nullptr; }
    // The 4 bytes at pos; false on a short read.
    bool Get4(int64_t pos, uint8_t out[4]);
    // The first position in [pos, limit) that passes the quick sync test; kNoPosition when none.
    int64_t NextSync(int64_t pos, int64_t limit = kNoPosition);

private:
    bool Holds(int64_t pos, uint32_t n) const { return base_ >= 0 && pos >= base_ && pos + n <= base_ + have_; }
    bool Load(int64_t pos);

    FileReader& reader_;
    std::unique_ptr<uint8_t[]> block_;
    int64_t base_ = -1;
    uint32_t have_ = 0;
};

bool SameStream(const MpegHeader& a, const MpegHeader& b);

// The header at pos when it parses (and, with a stream given, belongs to it).
bool HeaderAt(BlockCache& cache, int64_t pos, MpegHeader& h, const MpegHeader* stream = nullptr);

// The first position in [from, from + maxJunk) where `chain` frames of one stream (of
// `stream` when given) follow each other; a chain of two or more may also stop at `end`, the
// end of the audio. kNoPosition when there is none. h is the first header of the chain.
int64_t FindChain(BlockCache& cache, int64_t from, int64_t end, int chain, int64_t maxJunk, MpegHeader& h,
                  const MpegHeader* stream = nullptr);

// The frame after the frame at pos (header h): the next position of the stream, past any junk
// within kMaxJunkBytes, whose frame ends by `end`. kNoPosition at the end of the audio.
int64_t NextFrame(BlockCache& cache, int64_t pos, const MpegHeader& h, int64_t end, MpegHeader& next);

}  // namespace vl

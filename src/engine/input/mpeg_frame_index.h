#pragma once
// Where each frame of an MPEG file starts, found by walking the frame headers once on a
// thread of its own (opening a long file stays fast). Seeks ask it for the byte offset of a
// frame and wait, when the walk has not got there yet, until it has. The walk's frame count
// is the file's true length, also without a VBR tag.
//
// Threads: Start, Stop and the destructor from the owner; the queries from any thread.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/input/file_reader.h"
#include "engine/types.h"
#include "platform/thread.h"

namespace vl {

class MpegFrameIndex {
public:
    // One entry per this many frames; a lookup walks the headers from the entry before.
    static constexpr uint32_t kStride = 8;

    MpegFrameIndex() = default;
    ~MpegFrameIndex() { Stop(); }
    MpegFrameIndex(const MpegFrameIndex&) = delete;
    MpegFrameIndex& operator=(const MpegFrameIndex&) = delete;

    // Walks the frames of path from firstFrame (header first) to end on a thread of its own.
    bool Start(const std::wstring& path, int64_t firstFrame, int64_t end, const MpegHeader& first);
    void Stop();
    // Waits at most timeoutMs for the walk to end; true when it has.
    bool WaitComplete(uint32_t timeoutMs);
    bool Complete() const;
    // Frames found so far (all of them once complete).
    uint64_t FrameCount() const;
    // The end of the last frame, once complete.
    int64_t AudioEnd() const;
    // Byte offsets of frames [first, first + count), walked over reader (its lock is taken).
    // Waits for the walk to get there; false when the file has fewer frames.
    bool Offsets(FileReader& reader, uint64_t first, uint32_t count, int64_t* out);

private:
    void Walk();

    FileReader reader_;
    MpegHeader first_;
    int64_t firstFrame_ = 0;
    int64_t end_ = 0;
    Thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable grown_;
    std::vector<int64_t> entries_;  // offset of frame i * kStride
    uint64_t frames_ = 0;
    int64_t audioEnd_ = 0;
    bool complete_ = false;
    bool stop_ = false;
};

}  // namespace vl

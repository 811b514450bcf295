/*
 * Indexes an MPEG file's frame offsets on a background thread and answers offset queries from the
 * index. Start resets the shared state under mutex_ and launches Walk. Every 4096 frames, and at
 * the end, Walk publishes the offset of each kStride-th frame, the frame count and the audio end,
 * then wakes waiters on grown_. Offsets waits until the walk has passed the last frame it wants,
 * then walks the headers again from the nearest entry using the caller's reader.
 */
#include "engine/input/mpeg_frame_index.h"

#include <chrono>

#include "engine/input/mpeg_frame_walk.h"

namespace vl {

bool MpegFrameIndex::Start(const std::wstring& path, int64_t firstFrame, int64_t end, const MpegHeader& first) {
    Stop();
    if (!reader_.Open(path)) return false;
    first_ = first;
    firstFrame_ = firstFrame;
    end_ = end;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
        frames_ = 0;
        audioEnd_ = firstFrame;
        complete_ = false;
        stop_ = false;
    }
    // When the thread does not start, the reader opened above is closed again.
    if (thread_.Start([this] { Walk(); })) return true;
    reader_.Close();
    return false;
}

void MpegFrameIndex::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    if (thread_.Joinable()) thread_.Join();
    reader_.Close();
    // complete_ is set after the join even when the walk stopped early, so waiters in Offsets and
    // WaitComplete return; a short frames_ then makes Offsets fail.
    std::lock_guard<std::mutex> lock(mutex_);
    complete_ = true;
    grown_.notify_all();
}

void MpegFrameIndex::Walk() {
    thread_.SetPriority(THREAD_PRIORITY_BELOW_NORMAL);
    Locked readerLock(reader_.Lock());
    BlockCache cache(reader_);
    std::vector<int64_t> batch;
    uint64_t count = 0;
    int64_t pos = firstFrame_;
    int64_t audioEnd = firstFrame_;
    MpegHeader h;
    // A first frame that does not match first_ or overruns end_ leaves ok false, and publish(true)
    // completes the index with zero frames.
    bool ok = cache.Ok() && HeaderAt(cache, pos, h, &first_) && pos + h.frameLength <= end_;
    auto publish = [&](bool done) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.insert(entries_.end(), batch.begin(), batch.end());
        batch.clear();
        frames_ = count;
        audioEnd_ = audioEnd;
        if (done) complete_ = true;
        grown_.notify_all();
        // False once Stop has asked; the walk then returns and Stop marks the index complete.
        return !stop_;
    };
    while (ok) {
        if (count % kStride == 0) batch.push_back(pos);
        ++count;
        audioEnd = pos + h.frameLength;
        if (count % 4096 == 0 && !publish(false)) return;
        MpegHeader next;
        pos = NextFrame(cache, pos, h, end_, next);
        if (pos == kNoPosition) break;
        h = next;
    }
    publish(true);
}

bool MpegFrameIndex::WaitComplete(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return grown_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return complete_; });
}

bool MpegFrameIndex::Complete() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return complete_;
}

uint64_t MpegFrameIndex::FrameCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

int64_t MpegFrameIndex::AudioEnd() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return audioEnd_;
}

bool MpegFrameIndex::Offsets(FileReader& reader, uint64_t first, uint32_t count, int64_t* out) {
    if (count == 0) return true;
    const uint64_t last = first + count - 1;
    int64_t pos;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        grown_.wait(lock, [&] { return complete_ || frames_ > last; });
        if (frames_ <= last) return false;
        // For example, first 19 and count 3 give last 21; entry 19/8 = 2 holds frame 16, and the
        // walk from 16 writes frames 19, 20 and 21 into out[0..2].
        pos = entries_[first / kStride];
    }
    Locked readerLock(reader.Lock());
    BlockCache cache(reader);
    MpegHeader h;
    if (!cache.Ok() || !HeaderAt(cache, pos, h, &first_)) return false;
    for (uint64_t frame = first / kStride * kStride;; ++frame) {
        if (frame >= first) out[frame - first] = pos;
        if (frame == last) return true;
        MpegHeader next;
        pos = NextFrame(cache, pos, h, end_, next);
        if (pos == kNoPosition) return false;
        h = next;
    }
}

}  // namespace vl

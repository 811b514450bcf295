#pragma once
// The inputs' one door to the engine. An input never sees the engine's members: it keeps its own
// state (its InputState) and reaches the rest of the player through these calls only.
//
// Threads and locks, as the engine calls an input's operations (engine/input/source.h):
// - open, seek, close, prepareNext and the tag reads run on a caller's thread under the engine's
//   lock; there an input may set the format record and the length (Format, SetTotalSamples),
//   read the file reader, the output settings and the plug-ins, and report a seek (SeekReached).
// - decodeStep, run and clearForSeek run on the decode thread, one at a time. The pending-buffer
//   calls, the decode pass, the flags and the decoder slot are for that thread alone; the flags
//   may change under it at any moment (a Stop or a Seek from another thread), so an input reads
//   them again at every pass and never waits without watching StopRequested.
// - The stream run (run) also drives the output's start and end and reports the stream's state.
#include <cstdint>
#include <string>

#include "engine/types.h"

namespace vl {

class FileReader;
class MpegDecoder;
class NetStreamReader;
class PluginList;

// Start of one read-and-decode pass (InputPort::BeginDecodePass).
enum class DecodePass { kRun, kSeeked, kFailed };

// Decode step results.
enum DecodeResult { kDecodeEnded = 0, kDecodeStopped = 1, kDecodeError = 2 };

class InputPort {
public:
    // ---- the open source, under the engine's lock (open, seek) or on the decode thread ----
    // The format record, zeroed before every open; the stream run sets it once it knows it.
    virtual FormatRecord& Format() = 0;
    // The length in sample frames; an input may correct it once it knows better (a seek or a
    // rewind after the measurement ended).
    virtual uint32_t TotalSamples() const = 0;
    virtual void SetTotalSamples(uint32_t frames) = 0;
    // The position heard, in ms (the open source's, also while a run plays).
    virtual int PositionMs() = 0;
    // The file reader shared by the file inputs (the engine closes it with the source).
    virtual FileReader& Reader() = 0;
    virtual const OutputSettings& Settings() const = 0;
    virtual PluginList& Plugins() = 0;
    // An input's seek reached this sample frame: the decode thread restarts from there.
    virtual void SeekReached(uint32_t frame) = 0;

    // ---- the decode thread ----
    virtual bool StopRequested() const = 0;
    virtual bool SeekRequested() const = 0;
    // Trailing silence was cut: the rest of the source is not wanted.
    virtual bool EndReached() const = 0;
    // Sleeps until something a decode-thread wait looks at may have changed (the output played
    // a buffer or was reset, the stream reader listed a block or ended, a stop, seek or pause
    // came), or at most maxMs.
    virtual void WaitForChange(uint32_t maxMs) = 0;
    // A pending output buffer to fill: takes a free ring buffer when there is none (waits while
    // the ring is full); false when the output has no ring (stopped or closed).
    virtual bool EnsurePendingBuffer() = 0;
    virtual bool HasPendingBuffer() const = 0;
    // Where the next decoded bytes go, and how many still fit (0 without a pending buffer).
    virtual uint8_t* PendingSpace() const = 0;
    virtual uint32_t PendingRoom() const = 0;
    // The size of one output buffer in bytes.
    virtual uint32_t OutputBufferSize() const = 0;
    // Counts bytes written at PendingSpace (cut to the room); with preamp, the equalizer's
    // preamp is applied to them first (inputs that do not equalize themselves).
    virtual void CommitPending(uint32_t bytes, bool equalize) = 0;
    // Hands the pending buffer, with the bytes committed, through the effects to the output.
    virtual void SubmitPending() = 0;
    // Takes the decode lock for one read-and-decode pass. When a seek arrived, runs the seek
    // reaction (queued output discarded, effects and the input's decoder cleared, prebuffer
    // held again) and releases the lock: kSeeked, or kFailed when the input cannot go on.
    virtual DecodePass BeginDecodePass() = 0;
    virtual void EndDecodePass() = 0;
    // The decoder slot: the run's MPEG decoder with the slot's equalizer (null between runs).
    virtual MpegDecoder* SlotDecoder() = 0;
    // A fresh decoder in the slot (after a seek or a fatal error); false when none was made.
    virtual bool ResetSlotDecoder() = 0;
    // At the end of the data, with the pending buffer handed on (each track's buffers take its
    // own gain): goes on into the track queued to follow when there is one that can join. The input's state has then been exchanged for the one its prepareNext made
    // (engine/input/source.h), and the decoder slot holds a fresh decoder; false otherwise.
    virtual bool JoinQueued() = 0;
    // The source's audio changes format within the run (a chained Ogg link of another rate or
    // channel count): plays out what is queued, then reopens the output for `next` as a run's
    // start does. Position and length go on in the new rate: the new format's first frame
    // stands at startFrame of totalFrames (kPositionGoesOn: where the old format's last one
    // ended). False when a stop or a seek came first (the flags say which) or the output does
    // not open for the new format.
    static constexpr uint32_t kPositionGoesOn = 0xFFFFFFFFu;
    virtual bool ChangeFormat(const FormatRecord& next, uint32_t startFrame, uint32_t totalFrames) = 0;

    // ---- the stream run (run), on the decode thread ----
    virtual NetStreamReader& StreamReader() = 0;
    virtual void SetStreamState(int state) = 0;  // StreamState
    virtual int PlayState() const = 0;
    // Sets the play state and posts it when it changes.
    virtual void AnnouncePlayState(int state) = 0;
    virtual void PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
    // Opens the output for the format and prepares the effects (the run's start).
    virtual bool StartOutput() = 0;
    // Ends a run; false when a seek arrived while draining (decoding goes on).
    virtual bool FinishPlayback(bool drain, bool failed) = 0;
    // Ends a run as failed, saying why (unless a stop ended it: that is no failure).
    virtual void FailPlayback(const std::wstring& why) = 0;
    // Releases the held output once the prebuffer is full, unless a Pause came first.
    virtual void ReleasePrebuffer() = 0;
    // Buffers queued at the output and not yet played.
    virtual int QueuedBuffers() const = 0;
    // Holds the output until the prebuffer is queued again (after a reconnect).
    virtual void HoldForPrebuffer() = 0;

protected:
    ~InputPort() = default;
};

}  // namespace vl

// The engine's MPEG audio input: open, seek, the decode step and the decoder slot.
#include "engine/input/mpeg_input.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/input/file_reader.h"
#include "engine/input/mpeg_decoder.h"
#include "engine/input/mpeg_frame_walk.h"
#include "engine/input/mpeg_track.h"
#include "engine/input/source.h"
#include "engine/input/tags.h"

namespace vl {

namespace {

constexpr uint32_t kInputBufferSize = 0x4000;
constexpr uint32_t kSmallInputBufferSize = 2048;

// The MPEG input's state: the open file's measurements and start point (null when none is
// open) and its path for the tag reads. A track queued to follow has a state of its own, which
// takes this one's place when the decode thread goes on into it.
struct MpegInput : InputState {
    std::unique_ptr<MpegTrack> track;
    std::wstring path;
    // The decode step's read buffer, with room behind the data for the zero bytes libmad needs
    // to finish the last frame: made when a file is opened or queued, so the decode path
    // allocates nothing; the engine's state keeps it to the end (SwapMpegFiles).
    std::unique_ptr<uint8_t[]> readBuffer;
    uint32_t readCapacity = 0;
};

MpegInput& Own(InputState& state) { return static_cast<MpegInput&>(state); }

// Frames decoded before a seek target so that it plays exactly: the bit reservoir of Layer III
// reaches back up to 511 bytes (255 in the low-rate versions), and each frame's output
// overlaps the frame before.
constexpr uint32_t kMaxPreroll = 16;

uint64_t DecodedFrames(const MpegTrack& track) {
    if (track.index.Complete()) return track.index.FrameCount();
    return track.tag.frames > 0 ? track.tag.frames : track.estimatedFrames;
}

// The track's length in sample frames: what the decoder gives less what the encoder added.
uint32_t TrackLength(const MpegTrack& track) {
    const uint64_t decoded = DecodedFrames(track) * static_cast<uint64_t>(track.first.samplesPerFrame);
    const uint64_t length = decoded > track.added ? decoded - track.added : 0;
    return length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
}

// The decode thread's next start: from the frame at offset, skip decoded samples, then play
// the rest of the track from `position` on.
void SetStart(InputPort& port, MpegTrack& track, int64_t offset, uint64_t skip, uint32_t position) {
    track.startOffset = offset;
    track.startSkip = skip;
    const uint32_t length = port.TotalSamples();
    track.startLimit = track.tag.lame ? (length > position ? length - position : 0) : UINT64_MAX;
    track.startPending = true;
    port.Reader().Seek(offset, FILE_BEGIN);
}

// Hands a pending start to the decoder (decode thread, under decodeLock).
bool TakeStart(InputPort& port, MpegInput& own) {
    MpegTrack* track = own.track.get();
    MpegDecoder* decoder = port.SlotDecoder();
    if (!track || !decoder) return false;
    if (track->startPending) {
        decoder->SetTrim(track->startSkip, track->startLimit);
        track->startPending = false;
    }
    return true;
}

// Measures an MPEG file over reader: its format, its audio and metadata frame, and its frame
// index (walking from now on). Null when it is not MPEG audio. waitForLength: without a frame
// count in a tag only the walk knows the length; it is quick for files people play.
std::unique_ptr<MpegTrack> MeasureMpeg(FileReader& reader, const std::wstring& path, bool scan, bool waitForLength,
                                       FormatRecord& format) {
    if (!IsMpegFile(path) || !reader.Open(path)) return nullptr;
    auto track = std::make_unique<MpegTrack>();
    MpegTrack& t = *track;
    uint32_t estimate = 0;
    AudioRange range;
    if (!EstimateFile(reader, format, estimate, &range)) return nullptr;
    t.audioEnd = range.end;
    t.firstFrame = range.firstFrame;
    t.first = format;
    // The metadata frame is not audio: decoding starts after it.
    uint8_t frame[512];
    uint32_t got = 0;
    MpegHeader h;
    const bool read = reader.Seek(t.firstFrame, FILE_BEGIN) == t.firstFrame && reader.Read(frame, sizeof frame, got) &&
                      got >= 4 && ParseHeader(frame, h);
    const uint32_t bytes = read ? std::min<uint32_t>(got, static_cast<uint32_t>(h.frameLength)) : 0;
    if (read) t.first = h;
    if (read && ReadVbrTag(frame, bytes, h, t.tag)) {
        t.firstFrame += h.frameLength;
        reader.Seek(t.firstFrame, FILE_BEGIN);
        uint8_t b[4];
        MpegHeader next;
        if (reader.Read(b, 4, got) && got == 4 && ParseHeader(b, next)) t.first = next;
    }
    if (t.tag.lame) {
        t.skipFront = static_cast<uint32_t>(t.tag.encoderDelay + kDecoderDelay);
        t.added = static_cast<uint32_t>(t.tag.encoderDelay + t.tag.padding);
    }
    t.estimatedFrames = estimate / static_cast<uint32_t>(format.samplesPerFrame);
    if (scan) {
        // Averages over every frame for the bitrate and frame length shown.
        FormatRecord scanned;
        uint32_t frames = 0;
        if (ScanFile(reader, scanned, frames)) {
            format.bitrate = scanned.bitrate;
            format.frameLength = scanned.frameLength;
        }
    }
    if (!t.index.Start(path, t.firstFrame, t.audioEnd, t.first)) return nullptr;
    // A scan measures every frame before the file plays.
    if (scan) t.index.WaitComplete(UINT32_MAX);
    else if (waitForLength && t.tag.frames == 0) t.index.WaitComplete(2000);
    // Without a frame count in a tag the estimate took the first frame's bitrate, which a VBR
    // file does not keep: the walked frames give the average.
    if (!scan && t.tag.frames == 0 && t.index.Complete() && t.first.sampleRate > 0) {
        const double seconds = static_cast<double>(t.index.FrameCount()) * t.first.samplesPerFrame / t.first.sampleRate;
        const double bytes = static_cast<double>(t.index.AudioEnd() - t.firstFrame);
        if (seconds > 0 && bytes > 0) format.bitrate = static_cast<int32_t>(bytes * 8 / seconds / 1000 + 0.5);
    }
    return track;
}

// The read buffer, smaller when memory is short; false when not even that can be had.
bool MakeReadBuffer(MpegInput& own) {
    if (own.readBuffer) return true;
    for (const uint32_t capacity : {kInputBufferSize, kSmallInputBufferSize}) {
        own.readBuffer.reset(new (std::nothrow) uint8_t[capacity + MAD_BUFFER_GUARD]);
        own.readCapacity = own.readBuffer ? capacity : 0;
        if (own.readBuffer) return true;
    }
    return false;
}

// The engine's state has a read buffer, or the next track brings one (open: the engine's state).
bool PrepareNextMpeg(InputPort&, const InputState& open, const std::wstring& path, NextTrack& next) {
    MpegInput& own = Own(*next.state);
    FileReader reader;
    own.track = MeasureMpeg(reader, path, false, false, next.format);
    if (!own.track) return false;
    if (!static_cast<const MpegInput&>(open).readBuffer && !MakeReadBuffer(own)) return false;
    own.path = path;
    next.totalSamples = TrackLength(*own.track);
    return true;
}

// A join and its undoing exchange the files. The read buffer stays in the engine's state (open),
// which the decode step reads into outside the decode lock, while a state set aside may go at
// any time; one without a buffer takes the next track's.
void SwapMpegFiles(InputState& open, InputState& other) {
    MpegInput& a = Own(open);
    MpegInput& b = Own(other);
    std::swap(a.track, b.track);
    std::swap(a.path, b.path);
    if (!a.readBuffer) {
        std::swap(a.readBuffer, b.readBuffer);
        std::swap(a.readCapacity, b.readCapacity);
    }
}

bool OpenMpeg(InputPort& port, InputState& state, const std::wstring& path) {
    MpegInput& own = Own(state);
    FileReader& reader = port.Reader();
    own.track = MeasureMpeg(reader, path, port.Settings().scanCompletely != 0, true, port.Format());
    if (!own.track || !MakeReadBuffer(own)) {
        own.track.reset();
        reader.Close();
        port.Format() = FormatRecord();
        port.SetTotalSamples(0);
        own.path.clear();
        return false;
    }
    own.path = path;
    port.SetTotalSamples(TrackLength(*own.track));
    SetStart(port, *own.track, own.track->firstFrame, own.track->skipFront, 0);
    return true;
}

bool SeekMpeg(InputPort& port, InputState& state, int ms) {
    MpegTrack* track = Own(state).track.get();
    const FormatRecord& f = track ? track->first : FormatRecord();
    if (!track || f.sampleRate <= 0 || f.samplesPerFrame <= 0 || ms < 0) return false;
    const uint32_t target = static_cast<uint32_t>(static_cast<int64_t>(f.sampleRate * static_cast<double>(ms) * 0.001));
    const uint64_t spf = static_cast<uint64_t>(f.samplesPerFrame);
    const uint64_t decoded = uint64_t{target} + track->skipFront;  // in the decoder's samples
    const uint64_t frame = decoded / spf;
    const uint64_t from = frame > kMaxPreroll ? frame - kMaxPreroll : 0;
    int64_t offsets[kMaxPreroll + 1];
    const uint32_t count = static_cast<uint32_t>(frame - from + 1);
    // Waits for the index to get there; a file with fewer frames refuses the seek.
    if (!track->index.Offsets(port.Reader(), from, count, offsets)) return false;
    if (track->index.Complete()) port.SetTotalSamples(TrackLength(*track));
    if (target >= port.TotalSamples()) return false;
    // Start one frame early, and for Layer III early enough that the frame before the target
    // has its whole bit reservoir. The reservoir holds only the frames' main data: their
    // headers, checksums and side information do not count towards it.
    uint64_t start = frame;
    if (frame > 0) {
        start = frame - 1;
        if (f.layer == 3) {
            const int64_t reservoir = f.version == 1 ? 511 : 255;
            const int64_t sideInfo = f.version == 1 ? (f.channels == 1 ? 17 : 32) : (f.channels == 1 ? 9 : 17);
            const int64_t overhead = 4 + 2 + sideInfo;  // header, checksum (when present), side information
            int64_t mainData = 0;
            while (start > from && mainData < reservoir) {
                --start;
                mainData += offsets[start + 1 - from] - offsets[start - from] - overhead;
            }
        }
    }
    SetStart(port, *track, offsets[start - from], decoded - start * spf, target);
    port.SeekReached(target);
    return true;
}

void RewindMpeg(InputPort& port, InputState& state) {
    MpegTrack* track = Own(state).track.get();
    if (!track) return;
    // The length may have become known since the open (the walk ended).
    port.SetTotalSamples(TrackLength(*track));
    SetStart(port, *track, track->firstFrame, track->skipFront, 0);
}

}  // namespace

uint32_t DecodeBuffer(InputPort& port, const uint8_t* data, uint32_t length) {
    const FormatRecord& f = port.Format();
    const uint32_t frameBytes = static_cast<uint32_t>(2 * (f.channels == 1 ? 1 : 2));
    uint32_t pos = 0;
    while (!port.StopRequested()) {
        if (port.SeekRequested() || port.StopRequested() || !port.EnsurePendingBuffer()) return pos;
        if (port.PendingRoom() < frameBytes) {
            port.SubmitPending();
            continue;
        }
        MpegDecoder* decoder = port.SlotDecoder();
        if (!decoder || decoder->Finished()) return pos;
        if (!decoder->HasPending()) {
            if (length - pos < 4) return pos;
            if (!QuickSyncTest(data + pos)) {
                MpegHeader h;
                while (length - pos >= 4 && !(ParseHeader(data + pos, h) && h.version == f.version &&
                                              h.layer == f.layer && h.sampleRate == f.sampleRate))
                    ++pos;
                if (length - pos < 4) return pos;
            }
        }
        uint32_t consumed = 0, produced = 0;
        decoder->SetOutputChannels(f.channels == 1 ? 1 : 2);
        int result = decoder->Decode(data + pos, length - pos, port.PendingSpace(), port.PendingRoom(), consumed,
                                     produced, 16, 0);
        port.CommitPending(produced, false);
        switch (result) {
        case MpegDecoder::kFrameDone:
        case MpegDecoder::kOutputFull:
            pos += consumed;
            break;
        case MpegDecoder::kNeedInput:
            if (!decoder->HasPending()) return pos;
            break;
        case MpegDecoder::kRecoverable:
            ++pos;
            break;
        default: {  // fatal: start over with a fresh decoder that keeps the trim
            const uint64_t skip = decoder->TrimSkip(), limit = decoder->TrimLimit();
            if (!port.ResetSlotDecoder()) return pos;
            port.SlotDecoder()->SetTrim(skip, limit);
            ++pos;
            break;
        }
        }
    }
    return pos;
}

namespace {

int DecodeStepMpeg(InputPort& port, InputState& state) {
    MpegInput& own = Own(state);
    uint8_t* data = own.readBuffer.get();
    const uint32_t capacity = own.readCapacity;
    if (!data) return kDecodeError;
    uint32_t fill = 0;
    bool tailDone = false;
    for (;;) {
        if (port.StopRequested()) return kDecodeStopped;
        const DecodePass pass = port.BeginDecodePass();
        if (pass == DecodePass::kFailed) return kDecodeError;
        if (pass == DecodePass::kSeeked) {
            fill = 0;
            tailDone = false;
            continue;
        }
        if (!TakeStart(port, own)) {
            port.EndDecodePass();
            return kDecodeError;
        }
        MpegTrack& track = *own.track;
        // Only the audio is read: not trailing tags, nor what follows the last frame the
        // index found (a damaged or sparse file's zeros).
        const int64_t end = track.index.Complete() ? track.index.AudioEnd() : track.audioEnd;
        const int64_t at = port.Reader().Tell();
        const int64_t left = at == kNoPosition || at >= end ? 0 : end - at;
        const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(capacity - fill, left));
        uint32_t got = 0;
        bool ok = want > 0 && port.Reader().Read(data + fill, want, got);
        const bool readError = want > 0 && !ok && port.Reader().LastError() != 0;
        const bool finished = port.SlotDecoder()->Finished();
        port.EndDecodePass();
        if (readError) return kDecodeError;
        if (finished) {
            port.SubmitPending();
            if (port.JoinQueued()) {
                fill = 0;
                tailDone = false;
                continue;
            }
            return kDecodeEnded;
        }
        if (!ok || got == 0) {
            // End of data: decode the last frame, which libmad only takes with guard bytes
            // behind it. The decode thread then drains the output (and comes back here when
            // a seek arrives meanwhile).
            if (!tailDone && fill > 0) {
                tailDone = true;
                std::memset(data + fill, 0, MAD_BUFFER_GUARD);
                DecodeBuffer(port, data, fill + MAD_BUFFER_GUARD);
                fill = 0;
                if (port.StopRequested()) return kDecodeStopped;
                if (port.SeekRequested()) continue;
            }
            port.SubmitPending();
            if (port.JoinQueued()) {
                fill = 0;
                tailDone = false;
                continue;
            }
            return kDecodeEnded;
        }
        fill += got;
        uint32_t used = DecodeBuffer(port, data, fill);
        if (port.EndReached()) return kDecodeEnded;
        std::memmove(data, data + used, fill - used);
        fill -= used;
    }
}

bool ClearMpegForSeek(InputPort& port, InputState& state) { return port.ResetSlotDecoder() && TakeStart(port, Own(state)); }

void CloseMpeg(InputPort&, InputState& state) {
    Own(state).track.reset();
    Own(state).path.clear();
}

bool GetMpegTags(InputPort&, InputState& state, TagInfo& tags) { return ReadMpegTags(Own(state).path, tags); }

bool ReadMpegFileTags(InputPort&, const std::wstring& path, TagInfo& tags) {
    return IsMpegFile(path) && ReadMpegTags(path, tags);
}

}  // namespace

// The files it plays; the build copies this into the format table as it stands.
constexpr FormatFacts kMpegFormats[] = {
    {.name = "MPEG audio", .extensions = "mp3 mp2 mpa", .mimeTypes = "audio/mpeg audio/x-mp3",
     .lyricsTag = LyricsTag::kId3v2, .takenByName = true},
    // An MPEG file by another name; the desktop has no type for it.
    {.name = "MPEG audio", .extensions = "rmp", .lyricsTag = LyricsTag::kId3v2, .takenByName = true},
};

const SourceOps kMpegSource = {
    .name = "mpeg",
    .formats = kMpegFormats,
    .create = MakeState<MpegInput>,
    .offersFiles = true,
    .open = OpenMpeg,
    .seek = SeekMpeg,
    .decodeStep = DecodeStepMpeg,
    .clearForSeek = ClearMpegForSeek,
    .rewind = RewindMpeg,
    .close = CloseMpeg,
    .getTags = GetMpegTags,
    .readFileTags = ReadMpegFileTags,
    .tagOrder = 2,
    .prepareNext = PrepareNextMpeg,
    .swapState = SwapMpegFiles,
};

}  // namespace vl

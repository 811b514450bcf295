// The engine's MPEG audio input: open, seek, the decode step and the decoder slot.
#include "engine/input/mpeg_input.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/input/mpeg_decoder.h"
#include "engine/input/source.h"
#include "engine/input/tags.h"
#include "engine/input/file_reader.h"

namespace vl {

namespace {

constexpr uint32_t kInputBufferSize = 0x4000;
constexpr uint32_t kSmallInputBufferSize = 2048;

}  // namespace

namespace {

// The MPEG input's state: where the open file's audio begins (after a leading tag) and its path
// for the tag reads.
struct MpegInput : InputState {
    int64_t audioStart = 0;
    std::wstring path;

    void Clear() {
        audioStart = 0;
        path.clear();
    }
};

MpegInput& Own(InputState& state) { return static_cast<MpegInput&>(state); }

using FileMeasurement = bool (*)(FileReader&, FormatRecord&, uint32_t&, AudioRange*);

bool OpenMpeg(InputPort& port, InputState& state, const std::wstring& path) {
    MpegInput& own = Own(state);
    own.Clear();
    if (!IsMpegFile(path)) return false;
    if (!port.Reader().Open(path)) return false;
    const FileMeasurement measurement = port.Settings().scanCompletely ? ScanFile : EstimateFile;
    uint32_t total = 0;
    AudioRange range;
    bool ok = measurement(port.Reader(), port.Format(), total, &range);
    own.audioStart = range.start;
    port.SetTotalSamples(total);
    if (!ok) {
        port.Reader().Close();
        port.Format() = FormatRecord();
        port.SetTotalSamples(0);
        own.Clear();
        return false;
    }
    own.path = path;
    return true;
}

bool SeekMpeg(InputPort& port, InputState& state, int ms) {
    FileReader& reader = port.Reader();
    const FormatRecord& f = port.Format();
    const int64_t audioStart = Own(state).audioStart;
    if (f.sampleRate <= 0 || f.samplesPerFrame <= 0 || ms < 0) return false;
    Locked lock(reader.Lock());
    // A refused seek leaves playback where it was.
    const int64_t before = reader.Tell();
    uint32_t target = static_cast<uint32_t>(static_cast<int64_t>(f.sampleRate * static_cast<double>(ms) * 0.001));
    uint32_t frameIndex = target / static_cast<uint32_t>(f.samplesPerFrame);
    int64_t start = 0;
    bool found = false;
    if (port.Settings().scanCompletely) {
        reader.Seek(audioStart, FILE_BEGIN);
        int64_t pos = FindFrame(reader, f.version, f.layer);
        uint32_t seen = 0;
        while (pos != kNoPosition) {
            uint8_t b[4];
            uint32_t got = 0;
            if (!reader.Read(b, 4, got) || got < 4) break;
            MpegHeader h;
            if (ParseHeader(b, h)) {
                if (++seen >= frameIndex) {
                    reader.Seek(-4, FILE_CURRENT);
                    found = true;
                    break;
                }
                reader.Seek(h.frameLength - 4, FILE_CURRENT);
            } else {
                reader.Seek(-3, FILE_CURRENT);
                pos = FindFrame(reader, f.version, f.layer);
            }
        }
    } else {
        start = audioStart + static_cast<int64_t>(frameIndex) * f.frameLength;
        if (reader.Seek(start, FILE_BEGIN) == start) found = FindFrame(reader, f.version, f.layer) != kNoPosition;
    }
    if (!found) {
        if (before != kNoPosition) reader.Seek(before, FILE_BEGIN);
        return false;
    }
    port.SeekReached(target);
    return true;
}

void RewindMpeg(InputPort& port, InputState&) { port.Reader().Seek(0, FILE_BEGIN); }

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
        if (!decoder) return pos;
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
        default:  // fatal: start over with a fresh decoder
            if (!port.ResetSlotDecoder()) return pos;
            ++pos;
            break;
        }
    }
    return pos;
}

namespace {

int DecodeStepMpeg(InputPort& port, InputState&) {
    // Room behind the data for the zero bytes libmad needs to finish the last frame.
    uint32_t capacity = kInputBufferSize;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[capacity + MAD_BUFFER_GUARD]);
    if (!buffer) {
        capacity = kSmallInputBufferSize;
        buffer.reset(new (std::nothrow) uint8_t[capacity + MAD_BUFFER_GUARD]);
        if (!buffer) return kDecodeError;
    }
    uint8_t* data = buffer.get();
    uint32_t fill = 0;
    bool tailDone = false;
    for (;;) {
        if (port.StopRequested()) return kDecodeStopped;
        if (!port.SlotDecoder()) return kDecodeError;
        const DecodePass pass = port.BeginDecodePass();
        if (pass == DecodePass::kFailed) return kDecodeError;
        if (pass == DecodePass::kSeeked) {
            fill = 0;
            tailDone = false;
            continue;
        }
        uint32_t got = 0;
        bool ok = port.Reader().Read(data + fill, capacity - fill, got);
        const bool readError = !ok && port.Reader().LastError() != 0;
        port.EndDecodePass();
        if (readError) return kDecodeError;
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
            return kDecodeEnded;
        }
        fill += got;
        uint32_t used = DecodeBuffer(port, data, fill);
        if (port.EndReached()) return kDecodeEnded;
        std::memmove(data, data + used, fill - used);
        fill -= used;
    }
}

bool ClearMpegForSeek(InputPort& port, InputState&) { return port.ResetSlotDecoder(); }

bool GetMpegTags(InputPort&, InputState& state, TagInfo& tags) { return ReadMpegTags(Own(state).path, tags); }

bool ReadMpegFileTags(InputPort&, const std::wstring& path, TagInfo& tags) {
    return IsMpegFile(path) && ReadMpegTags(path, tags);
}

void CloseMpeg(InputPort&, InputState& state) { Own(state).Clear(); }

}  // namespace

const SourceOps kMpegSource = {
    .type = kSourceMpeg,
    .name = "mpeg",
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
};

}  // namespace vl

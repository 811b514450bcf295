#include "engine/input/ogg_input.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <tremor/ivorbisfile.h>

#include "engine/input/source.h"
#include "engine/input/vorbis_channels.h"
#include "platform/text.h"

namespace vl {

namespace {

struct OggFile {
    OggVorbis_File vf{};
    int links = 0;  // leading links in the first link's format: the part that plays
    ~OggFile() { ov_clear(&vf); }
};

// The Ogg input handle: the open file and its decoder state, when one is open.
struct OggInput : InputState {
    std::unique_ptr<OggFile> file;
};

std::unique_ptr<OggFile>& Handle(InputState& state) { return static_cast<OggInput&>(state).file; }

// ov_read never gets less room than this, so a call always has space for a whole block.
constexpr uint32_t kMinReadRoom = 4096;

size_t ReadCallback(void* ptr, size_t size, size_t count, void* source) {
    return std::fread(ptr, size, count, static_cast<FILE*>(source));
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
    return fseeko(static_cast<FILE*>(source), static_cast<off_t>(offset), whence);
}

int CloseCallback(void* source) { return std::fclose(static_cast<FILE*>(source)); }

long TellCallback(void* source) { return static_cast<long>(ftello(static_cast<FILE*>(source))); }

const ov_callbacks kFileCallbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};

FILE* OpenFile(const std::wstring& path) {
    if (path.empty()) return nullptr;
    return std::fopen(NativePath(path).c_str(), "rb");
}

// Opens the file and its decoder; on failure nothing stays open. The file is closed by
// ov_clear once this succeeds.
bool OpenVorbisFile(const std::wstring& path, OggVorbis_File& vf) {
    FILE* file = OpenFile(path);
    if (!file) return false;
    if (ov_open_callbacks(file, &vf, nullptr, 0, kFileCallbacks) < 0) {
        std::fclose(file);
        return false;
    }
    return true;
}

}  // namespace

bool IsOggFile(const std::wstring& path) {
    FILE* file = OpenFile(path);
    if (!file) return false;
    OggVorbis_File vf{};
    if (ov_test_callbacks(file, &vf, nullptr, 0, kFileCallbacks) != 0) {
        std::fclose(file);
        return false;
    }
    ov_clear(&vf);
    return true;
}

namespace {

void CloseOgg(InputPort&, InputState& state) { Handle(state).reset(); }

bool OpenOgg(InputPort& port, InputState& state, const std::wstring& path) {
    CloseOgg(port, state);
    auto ogg = std::make_unique<OggFile>();
    if (!OpenVorbisFile(path, ogg->vf)) return false;
    Handle(state) = std::move(ogg);
    OggFile* file = Handle(state).get();
    OggVorbis_File* vf = &file->vf;
    // Opening a chained file leaves the decoder in its last link: start at the first.
    if (ov_raw_seek(vf, 0) != 0) {
        CloseOgg(port, state);
        return false;
    }
    const ogg_int64_t total = ov_pcm_total(vf, -1);
    const vorbis_info* info = ov_info(vf, 0);
    // No length (including an error for a stream that cannot seek) means the file is not taken.
    if (total <= 0 || !info || info->channels <= 0 || info->rate <= 0) {
        CloseOgg(port, state);
        return false;
    }
    // A chained file plays up to the first link of another channel count or rate: the output
    // is opened for one format.
    ogg_int64_t playable = 0;
    const long links = ov_streams(vf);
    file->links = 0;
    for (long i = 0; i < links; ++i) {
        const vorbis_info* link = ov_info(vf, static_cast<int>(i));
        if (!link || link->channels != info->channels || link->rate != info->rate) break;
        const ogg_int64_t length = ov_pcm_total(vf, static_cast<int>(i));
        if (length > 0) playable += length;
        file->links = static_cast<int>(i) + 1;
    }
    if (file->links == 0 || playable <= 0) playable = total;
    port.SetTotalSamples(playable > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(playable));
    FormatRecord& format = port.Format();
    format = FormatRecord{};
    format.channels = info->channels;
    format.sampleRate = static_cast<int32_t>(info->rate);
    // The header's field is a signed 32-bit number: an unset one (-1) reads as 4294967295 here.
    const int32_t nominal = static_cast<int32_t>(info->bitrate_nominal);
    // Without one, the file's own average: its bytes over its length (bits per ms are kbit/s).
    const ogg_int64_t bytes = ov_raw_total(vf, -1), ms = ov_time_total(vf, -1);
    const int64_t average = bytes > 0 && ms > 0 ? bytes * 8 / ms : 0;
    format.bitrate = nominal > 0 ? nominal / 1000 : static_cast<int32_t>(std::min<int64_t>(average, INT32_MAX));
    return true;
}

bool SeekOgg(InputPort& port, InputState& state, int ms) {
    OggFile* ogg = Handle(state).get();
    const int rate = port.Format().sampleRate;
    if (!ogg || rate <= 0) return false;
    const int64_t target = static_cast<int64_t>(ms) * rate / 1000;
    // The start is the first byte; in a chained file the decoder's own answer for it is the
    // length of the first link. Elsewhere the decoder lands on the very frame: it decodes from
    // the page before the target up to it.
    if (target == 0 ? ov_raw_seek(&ogg->vf, 0) != 0 : ov_pcm_seek(&ogg->vf, target) != 0) return false;
    const ogg_int64_t reached = target == 0 ? 0 : ov_pcm_tell(&ogg->vf);
    port.SeekReached(reached > 0 ? static_cast<uint32_t>(reached) : 0u);
    return true;
}

void RewindOgg(InputPort& port, InputState& state) {
    if (Handle(state)) SeekOgg(port, state, 0);
}

int DecodeStepOgg(InputPort& port, InputState& state) {
    OggFile* ogg = Handle(state).get();
    if (!ogg) return kDecodeError;
    // Buffers smaller than the usual read room (low rates, mono) are filled by one read each.
    const uint32_t size = port.OutputBufferSize();
    const uint32_t room = size < kMinReadRoom ? size : kMinReadRoom;
    if (room == 0) return kDecodeError;
    while (!port.StopRequested()) {
        if (port.HasPendingBuffer() && port.PendingRoom() < room) port.SubmitPending();
        if (!port.HasPendingBuffer()) {
            if (port.EndReached()) return kDecodeEnded;
            if (!port.EnsurePendingBuffer()) return port.StopRequested() ? kDecodeStopped : kDecodeError;
            if (port.SeekRequested()) continue;
        }
        if (port.BeginDecodePass() != DecodePass::kRun) continue;
        int link = 0;
        long n = ov_read(&ogg->vf, reinterpret_cast<char*>(port.PendingSpace()), static_cast<int>(port.PendingRoom()),
                         &link);
        if (n > 0 && ogg->links > 0 && link >= ogg->links) n = 0;  // a link of another format
        if (n > 0) {
            const int channels = port.Format().channels;
            ReorderVorbisFrames(reinterpret_cast<int16_t*>(port.PendingSpace()),
                                static_cast<size_t>(n) / (2 * static_cast<size_t>(channels)), channels);
            port.CommitPending(static_cast<uint32_t>(n), true);
        }
        port.EndDecodePass();
        // A damaged page is a hole: the decoder goes on at the next good page, as other
        // players do; each hole is reported once, so this ends at the end of the file.
        if (n == OV_HOLE) continue;
        if (n == 0) return kDecodeEnded;
        if (n < 0) return kDecodeError;
    }
    return kDecodeStopped;
}

bool GetOggTags(InputPort&, InputState& state, TagInfo& tags) {
    OggFile* ogg = Handle(state).get();
    if (!ogg) return false;
    OggComments slots;
    ReadOggComments(ov_comment(&ogg->vf, -1), slots);
    CommentsToTags(slots, tags);
    return true;
}

}  // namespace

bool ReadOggFileTags(const std::wstring& path, TagInfo& tags) {
    OggVorbis_File vf{};
    if (!OpenVorbisFile(path, vf)) return false;
    OggComments slots;
    ReadOggComments(ov_comment(&vf, -1), slots);
    ov_clear(&vf);
    CommentsToTags(slots, tags);
    return true;
}

const SourceOps kOggSource = {
    .type = kSourceOgg,
    .name = "ogg",
    .create = MakeState<OggInput>,
    .offersFiles = true,
    .open = OpenOgg,
    .seek = SeekOgg,
    .decodeStep = DecodeStepOgg,
    .rewind = RewindOgg,
    .close = CloseOgg,
    .getTags = GetOggTags,
    .readFileTags = [](InputPort&, const std::wstring& path, TagInfo& tags) { return ReadOggFileTags(path, tags); },
    .tagOrder = 1,
};

}  // namespace vl

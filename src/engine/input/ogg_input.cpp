#include "engine/input/ogg_input.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <tremor/ivorbisfile.h>

#include "engine/input/source.h"
#include "engine/input/vorbis_channels.h"
#include "engine/player_engine.h"
#include "platform/text.h"

namespace vl {

struct OggFile {
    OggVorbis_File vf{};
    int links = 0;  // leading links in the first link's format: the part that plays
};

void OggFileDeleter::operator()(OggFile* file) const {
    ov_clear(&file->vf);
    delete file;
}

namespace {

// ov_read never gets less room than this, so a call always has space for a whole block.
constexpr uint32_t kMinReadRoom = 4096;

}  // namespace

bool OpenOgg(PlayerEngine& engine, const std::wstring& path) {
    CloseOgg(engine);
    auto ogg = std::make_unique<OggFile>();
    if (!OpenVorbisFile(path, ogg->vf)) return false;
    engine.oggFile.reset(ogg.release());
    OggFile* file = engine.oggFile.get();
    OggVorbis_File* vf = &file->vf;
    // Opening a chained file leaves the decoder in its last link: start at the first.
    if (ov_raw_seek(vf, 0) != 0) {
        CloseOgg(engine);
        return false;
    }
    const ogg_int64_t total = ov_pcm_total(vf, -1);
    const vorbis_info* info = ov_info(vf, 0);
    // No length (including an error for a stream that cannot seek) means the file is not taken.
    if (total <= 0 || !info || info->channels <= 0 || info->rate <= 0) {
        CloseOgg(engine);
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
    engine.totalSamples = playable > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(playable);
    engine.format = FormatRecord{};
    engine.format.channels = info->channels;
    engine.format.sampleRate = static_cast<int32_t>(info->rate);
    // The header's field is a signed 32-bit number: an unset one (-1) reads as 4294967295 here.
    const int32_t nominal = static_cast<int32_t>(info->bitrate_nominal);
    // Without one, the file's own average: its bytes over its length (bits per ms are kbit/s).
    const ogg_int64_t bytes = ov_raw_total(vf, -1), ms = ov_time_total(vf, -1);
    const int64_t average = bytes > 0 && ms > 0 ? bytes * 8 / ms : 0;
    engine.format.bitrate = nominal > 0 ? nominal / 1000 : static_cast<int32_t>(std::min<int64_t>(average, INT32_MAX));
    return true;
}

void CloseOgg(PlayerEngine& engine) { engine.oggFile.reset(); }

bool SeekOgg(PlayerEngine& engine, int ms) {
    OggFile* ogg = engine.oggFile.get();
    if (!ogg || engine.format.sampleRate <= 0) return false;
    const int64_t target = static_cast<int64_t>(ms) * engine.format.sampleRate / 1000;
    // The start is the first byte; in a chained file the decoder's own answer for it is the
    // length of the first link. Elsewhere the decoder lands on the very frame: it decodes from
    // the page before the target up to it.
    if (target == 0 ? ov_raw_seek(&ogg->vf, 0) != 0 : ov_pcm_seek(&ogg->vf, target) != 0) return false;
    const ogg_int64_t reached = target == 0 ? 0 : ov_pcm_tell(&ogg->vf);
    engine.SeekReached(reached > 0 ? static_cast<uint32_t>(reached) : 0u);
    return true;
}

void RewindOgg(PlayerEngine& engine) {
    if (engine.oggFile) SeekOgg(engine, 0);
}

int DecodeStepOgg(PlayerEngine& engine) {
    OggFile* ogg = engine.oggFile.get();
    if (!ogg) return kDecodeError;
    // Buffers smaller than the usual read room (low rates, mono) are filled by one read each.
    const uint32_t room = engine.outputBufferSize < kMinReadRoom ? engine.outputBufferSize : kMinReadRoom;
    if (room == 0) return kDecodeError;
    while (!engine.stopRequested) {
        if (engine.HasPendingBuffer() && engine.PendingRoom() < room) engine.SubmitPending();
        if (!engine.HasPendingBuffer()) {
            if (engine.endReached) return kDecodeEnded;
            if (!engine.EnsurePendingBuffer()) return engine.stopRequested ? kDecodeStopped : kDecodeError;
            if (engine.seekRequested) continue;
        }
        if (engine.BeginDecodePass() != DecodePass::kRun) continue;
        int link = 0;
        long n = ov_read(&ogg->vf, reinterpret_cast<char*>(engine.PendingSpace()),
                         static_cast<int>(engine.PendingRoom()), &link);
        if (n > 0 && ogg->links > 0 && link >= ogg->links) n = 0;  // a link of another format
        if (n > 0) {
            const int channels = engine.format.channels;
            ReorderVorbisFrames(reinterpret_cast<int16_t*>(engine.PendingSpace()),
                                static_cast<size_t>(n) / (2 * static_cast<size_t>(channels)), channels);
            engine.CommitPending(static_cast<uint32_t>(n), true);
        }
        engine.EndDecodePass();
        // A damaged page is a hole: the decoder goes on at the next good page, as other
        // players do; each hole is reported once, so this ends at the end of the file.
        if (n == OV_HOLE) continue;
        if (n == 0) return kDecodeEnded;
        if (n < 0) return kDecodeError;
    }
    return kDecodeStopped;
}

bool ReadOggComments(PlayerEngine& engine, OggComments& slots) {
    slots = OggComments{};
    if (!engine.oggFile) return false;
    ReadOggComments(ov_comment(&engine.oggFile->vf, -1), slots);
    return true;
}

bool GetOggTags(PlayerEngine& engine, TagInfo& tags) {
    OggComments slots;
    if (!ReadOggComments(engine, slots)) return false;
    CommentsToTags(slots, tags);
    return true;
}

const SourceOps kOggSource = {
    kSourceOgg, "ogg", OpenOgg, SeekOgg, DecodeStepOgg, nullptr, nullptr, RewindOgg, CloseOgg, GetOggTags,
    [](PlayerEngine&, const std::wstring& path, TagInfo& tags) { return ReadOggFileTags(path, tags); },
    nullptr,
};

}  // namespace vl

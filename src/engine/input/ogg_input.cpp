#include "engine/input/ogg_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <tremor/ivorbisfile.h>

#include "engine/input/ogg_file_tags.h"
#include "engine/input/ogg_header_comments.h"
#include "engine/input/source.h"
#include "engine/input/vorbis_channels.h"

namespace vl {

namespace {

// One link of a (chained) file on the file's time line. Sample positions of the decoder count
// the frames of the links before at their own rates.
struct OggLinkSpan {
    int rate = 0;
    int channels = 0;
    int64_t firstSample = 0;  // the decoder's position of the link's first frame
    int64_t frames = 0;
    double startSeconds = 0;
};

struct OggFile {
    OggVorbis_File vf{};
    std::vector<OggLinkSpan> links;
    double totalSeconds = 0;
    bool mixed = false;  // links differ in rate or channels: the output changes with them
    bool decoded = false;  // something was read since the file was opened
    // Mixed files: the decoded frames of a link of another format, held while the output
    // reopens for it (made at open: the decode path allocates nothing).
    std::vector<uint8_t> carry;
    uint32_t carryBytes = 0;
    uint32_t carryUsed = 0;
    // The comments of the file's Theora video, for a sound that names itself less.
    OggComments video;
    ~OggFile() { ov_clear(&vf); }
};

// The Ogg input handle: the open file and its decoder state, when one is open.
struct OggInput : InputState {
    std::unique_ptr<OggFile> file;
};

std::unique_ptr<OggFile>& Handle(InputState& state) { return static_cast<OggInput&>(state).file; }

// ov_read never gets less room than this, so a call always has space for a whole block.
constexpr uint32_t kMinReadRoom = 4096;

// The largest output buffer (16-bit stereo and more above 22 kHz): a read never gives more.
constexpr uint32_t kCarryBytes = 16384;

uint64_t FramesAt(double seconds, long rate) {
    return seconds > 0 ? static_cast<uint64_t>(std::llround(seconds * static_cast<double>(rate))) : 0;
}

bool MapLinks(OggFile& file) {
    const long count = ov_streams(&file.vf);
    if (count <= 0) return false;
    file.links.assign(static_cast<size_t>(count), OggLinkSpan{});
    int64_t sample = 0;
    double seconds = 0;
    for (long i = 0; i < count; ++i) {
        OggLinkSpan& link = file.links[static_cast<size_t>(i)];
        const vorbis_info* info = ov_info(&file.vf, static_cast<int>(i));
        if (!info || info->channels <= 0 || info->rate <= 0) return false;
        link.rate = static_cast<int>(info->rate);
        link.channels = info->channels;
        link.frames = std::max<ogg_int64_t>(0, ov_pcm_total(&file.vf, static_cast<int>(i)));
        link.firstSample = sample;
        link.startSeconds = seconds;
        sample += link.frames;
        seconds += static_cast<double>(link.frames) / link.rate;
        file.mixed |= link.rate != file.links[0].rate || link.channels != file.links[0].channels;
    }
    file.totalSeconds = seconds;
    return true;
}

// The link that holds the decoder position `sample` (the last one past the end).
const OggLinkSpan& LinkAtSample(const OggFile& file, int64_t sample) {
    size_t i = 0;
    while (i + 1 < file.links.size() && sample >= file.links[i + 1].firstSample) ++i;
    return file.links[i];
}

const OggLinkSpan& LinkAtSeconds(const OggFile& file, double seconds) {
    size_t i = 0;
    while (i + 1 < file.links.size() && seconds >= file.links[i + 1].startSeconds) ++i;
    return file.links[i];
}

double SecondsAtSample(const OggFile& file, int64_t sample) {
    const OggLinkSpan& link = LinkAtSample(file, sample);
    return link.startSeconds + static_cast<double>(sample - link.firstSample) / link.rate;
}

// Mixed files: the decoded frames of a link of another format are held in the carry (within
// the decode pass, so a seek finds them there and drops them); the time of the first.
double CarryLinkStart(InputPort& port, OggFile& ogg, const OggLinkSpan& link, long bytes) {
    std::memcpy(ogg.carry.data(), port.PendingSpace(), static_cast<size_t>(bytes));
    const size_t frames = static_cast<size_t>(bytes) / (2 * static_cast<size_t>(link.channels));
    ReorderVorbisFrames(reinterpret_cast<int16_t*>(ogg.carry.data()), frames, link.channels);
    ogg.carryBytes = static_cast<uint32_t>(bytes);
    ogg.carryUsed = 0;
    return SecondsAtSample(ogg, ov_pcm_tell(&ogg.vf) - static_cast<int64_t>(frames));
}

// Reopens the output for the link whose frames are carried, at `seconds` into the file.
bool ChangeToLink(InputPort& port, const OggFile& ogg, const OggLinkSpan& link, double seconds) {
    FormatRecord next = port.Format();
    next.channels = link.channels;
    next.sampleRate = link.rate;
    const uint64_t start = FramesAt(seconds, link.rate);
    const uint64_t total = FramesAt(ogg.totalSeconds, link.rate);
    return port.ChangeFormat(next, static_cast<uint32_t>(std::min<uint64_t>(start, 0xFFFFFFFFu)),
                               static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu)));
}

// Hands out carried frames; true while some are left.
bool TakeCarry(InputPort& port, OggFile& ogg) {
    const uint32_t frameBytes = 2 * static_cast<uint32_t>(std::max(1, port.Format().channels));
    uint32_t n = std::min(ogg.carryBytes - ogg.carryUsed, port.PendingRoom());
    n -= n % frameBytes;
    std::memcpy(port.PendingSpace(), ogg.carry.data() + ogg.carryUsed, n);
    port.CommitPending(n, true);
    ogg.carryUsed += n;
    return ogg.carryUsed < ogg.carryBytes;
}

void CloseOgg(InputPort&, InputState& state) { Handle(state).reset(); }

// Opens the file into state, with its format and length; leaves nothing open when it refuses.
bool OpenOggFile(InputState& state, const std::wstring& path, FormatRecord& format, uint32_t& totalSamples) {
    Handle(state).reset();
    auto file = std::make_unique<OggFile>();
    if (!OpenVorbisFile(path, file->vf)) return false;
    ReadOggHeaderComments(path, kTheoraMagic, file->video);
    OggVorbis_File* vf = &file->vf;
    // Opening a chained file leaves the decoder in its last link: start at the first.
    if (ov_raw_seek(vf, 0) != 0) return false;
    const ogg_int64_t total = ov_pcm_total(vf, -1);
    const vorbis_info* info = ov_info(vf, 0);
    // No length (including an error for a stream that cannot seek) means the file is not taken.
    if (total <= 0 || !info || info->channels <= 0 || info->rate <= 0) return false;
    // Every link plays; one of another rate or channel count reopens the output for itself.
    if (!MapLinks(*file) || file->totalSeconds <= 0) return false;
    if (file->mixed) file->carry.assign(kCarryBytes, 0);
    const uint64_t frames = file->mixed ? FramesAt(file->totalSeconds, info->rate) : static_cast<uint64_t>(total);
    totalSamples = frames > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(frames);
    format = FormatRecord{};
    format.channels = info->channels;
    format.sampleRate = static_cast<int32_t>(info->rate);
    // The header's field is a signed 32-bit number: an unset one (-1) reads as 4294967295 here.
    const int32_t nominal = static_cast<int32_t>(info->bitrate_nominal);
    // Without one, the file's own average: its bytes over its length (bits per ms are kbit/s).
    const ogg_int64_t bytes = ov_raw_total(vf, -1), ms = ov_time_total(vf, -1);
    const int64_t average = bytes > 0 && ms > 0 ? bytes * 8 / ms : 0;
    format.bitrate = nominal > 0 ? nominal / 1000 : static_cast<int32_t>(std::min<int64_t>(average, INT32_MAX));
    Handle(state) = std::move(file);
    return true;
}

bool OpenOgg(InputPort& port, InputState& state, const std::wstring& path) {
    uint32_t total = 0;
    if (!OpenOggFile(state, path, port.Format(), total)) return false;
    port.SetTotalSamples(total);
    return true;
}

// The next file follows the open one at once, as its links follow each other. A chained file
// whose links change format reopens the output within itself: it does not join.
bool PrepareNextOgg(InputPort&, const InputState&, const std::wstring& path, NextTrack& next) {
    if (!OpenOggFile(*next.state, path, next.format, next.totalSamples)) return false;
    if (!Handle(*next.state)->mixed) return true;
    Handle(*next.state).reset();
    return false;
}

bool SeekOgg(InputPort& port, InputState& state, int ms) {
    OggFile* ogg = Handle(state).get();
    const int rate = port.Format().sampleRate;
    if (!ogg || rate <= 0) return false;
    ogg->decoded = true;  // no longer where the open left it
    // The decoder counts each link's frames at its own rate; the engine counts time at the
    // rate of the output (they differ only when the links do).
    int64_t target = static_cast<int64_t>(ms) * rate / 1000;
    if (ogg->mixed) {
        const double seconds = ms / 1000.0;
        const OggLinkSpan& link = LinkAtSeconds(*ogg, seconds);
        target = link.firstSample + std::llround((seconds - link.startSeconds) * link.rate);
    }
    // The start is the first byte; in a chained file the decoder's own answer for it is the
    // length of the first link. Elsewhere the decoder lands on the very frame: it decodes from
    // the page before the target up to it.
    if (target == 0 ? ov_raw_seek(&ogg->vf, 0) != 0 : ov_pcm_seek(&ogg->vf, target) != 0) return false;
    const ogg_int64_t reached = target == 0 ? 0 : std::max<ogg_int64_t>(0, ov_pcm_tell(&ogg->vf));
    const uint64_t frame = ogg->mixed ? FramesAt(SecondsAtSample(*ogg, reached), rate) : static_cast<uint64_t>(reached);
    ogg->carryBytes = ogg->carryUsed = 0;
    port.SeekReached(static_cast<uint32_t>(std::min<uint64_t>(frame, 0xFFFFFFFFu)));
    return true;
}

void RewindOgg(InputPort&, InputState& state) {
    OggFile* ogg = Handle(state).get();
    // A file not read since it was opened is at its start already. (Its raw position is past
    // the headers the open read, so that does not tell.) Otherwise back to the first frame
    // without a seek: that would also empty the output, which holds the track before this one
    // when this one has just joined (also again, after a seek back into that track).
    if (!ogg || !ogg->decoded) return;
    if (ov_raw_seek(&ogg->vf, 0) == 0) ogg->decoded = false;
    ogg->carryBytes = ogg->carryUsed = 0;
}

int DecodeStepOgg(InputPort& port, InputState& state) {
    OggFile* ogg = Handle(state).get();
    if (!ogg) return kDecodeError;
    while (!port.StopRequested()) {
        // Buffers smaller than the usual read room (low rates, mono) are filled by one read
        // each. (The output's buffers change with the format of a link.)
        const uint32_t room = std::min(port.OutputBufferSize(), kMinReadRoom);
        if (room == 0) return kDecodeError;
        if (port.HasPendingBuffer() && port.PendingRoom() < room) port.SubmitPending();
        if (!port.HasPendingBuffer()) {
            if (port.EndReached()) return kDecodeEnded;
            if (!port.EnsurePendingBuffer()) return port.StopRequested() ? kDecodeStopped : kDecodeError;
            if (port.SeekRequested()) continue;
        }
        if (port.BeginDecodePass() != DecodePass::kRun) continue;
        // A seek that undid a join has given the state back its own file (or none, when the
        // track heard is of another input).
        ogg = Handle(state).get();
        if (!ogg) {
            port.EndDecodePass();
            return kDecodeError;
        }
        if (ogg->carryUsed < ogg->carryBytes) {
            TakeCarry(port, *ogg);
            port.EndDecodePass();
            continue;
        }
        uint32_t want = port.PendingRoom();
        if (ogg->mixed) want = std::min(want, kCarryBytes);
        int index = 0;
        ogg->decoded = true;
        long n = ov_read(&ogg->vf, reinterpret_cast<char*>(port.PendingSpace()), static_cast<int>(want), &index);
        const OggLinkSpan* link =
            index >= 0 && static_cast<size_t>(index) < ogg->links.size() ? &ogg->links[static_cast<size_t>(index)] : nullptr;
        if (n > 0 && link && ogg->mixed &&
            (link->channels != port.Format().channels || link->rate != port.Format().sampleRate)) {
            const double seconds = CarryLinkStart(port, *ogg, *link, n);
            port.EndDecodePass();
            // The output plays out the old link and reopens for this one.
            if (ChangeToLink(port, *ogg, *link, seconds)) continue;
            if (port.StopRequested()) return kDecodeStopped;
            if (port.SeekRequested()) continue;
            return kDecodeError;
        }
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
        if (n == 0) {
            port.SubmitPending();
            if (port.EndReached() || !port.JoinQueued()) return kDecodeEnded;
            ogg = Handle(state).get();  // the joined file's
            if (!ogg) return kDecodeError;
            continue;
        }
        if (n < 0) return kDecodeError;
    }
    return kDecodeStopped;
}

bool GetOggTags(InputPort& port, InputState& state, TagInfo& tags) {
    OggFile* ogg = Handle(state).get();
    if (!ogg) return false;
    // The comments of the link heard, not of the one being decoded ahead of it.
    const OggLinkSpan& heard = LinkAtSeconds(*ogg, port.PositionMs() / 1000.0);
    OggComments slots;
    ReadOggComments(ov_comment(&ogg->vf, static_cast<int>(&heard - ogg->links.data())), slots);
    FillEmptySlots(slots, ogg->video);
    CommentsToTags(slots, tags);
    return true;
}

}  // namespace

// The files it plays; the build copies this into the format table as it stands.
constexpr FormatFacts kOggFormats[] = {
    {.name = "Ogg Vorbis", .extensions = "ogg", .mimeTypes = "audio/ogg audio/x-vorbis+ogg audio/vorbis",
     .lyricsTag = LyricsTag::kXiphComment},
};

const SourceOps kOggSource = {
    .name = "ogg",
    .formats = kOggFormats,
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
    .prepareNext = PrepareNextOgg,
    .swapState = SwapStates<OggInput>,
};

}  // namespace vl

#include "engine/input/stream_playback.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/input/mpeg_input.h"
#include "engine/input/net_stream_reader.h"
#include "engine/input/ogg_stream_decoder.h"
#include "engine/input/plugin_host.h"
#include "engine/input/source.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace vl {

namespace {

constexpr uint32_t kProbeBytes = 4096;

enum StreamFormat { kStreamFormatNone = 0, kStreamFormatMpeg = 1, kStreamFormatOgg = 2, kStreamFormatPlugin = 3 };

struct OggStreamDeleter {
    void operator()(OggStreamDecoder* decoder) const { OggStreamDecoder::Destroy(decoder); }
};

// The title an Ogg stream's comments announced. The decode thread writes it while any thread
// reads it, so it is copied in and out under its own lock; the buffer is what WM_ENGINE_TITLE
// points at, and its last unit stays zero.
class StreamTitle {
public:
    // False when the text is the one already held.
    bool Set(const std::wstring& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (text == text_) return false;
        const size_t n = std::min(text.size(), std::size(text_) - 1);
        std::wmemcpy(text_, text.data(), n);
        text_[n] = 0;
        return true;
    }
    bool Get(std::wstring& out) const {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!text_[0]) return false;
        out = text_;
        return true;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        text_[0] = 0;
    }
    const wchar_t* Posted() const { return text_; }

private:
    mutable std::mutex mutex_;
    wchar_t text_[260] = {};
};

// The stream input's state: the format the first bytes showed, its decoder, and the title.
struct StreamInput : InputState {
    int format = kStreamFormatNone;
    std::unique_ptr<OggStreamDecoder, OggStreamDeleter> oggStream;
    PluginStream plugin;
    StreamTitle title;
};

StreamInput& Own(InputState& state) { return static_cast<StreamInput&>(state); }

// The first offset where a header parses and a second header of the same version, layer and
// rate follows it. (A quick sync test alone at the second place lets bytes of an ID3 tag pass.)
bool SniffMpeg(InputPort& port, StreamInput&, const uint8_t* probe, uint32_t count) {
    for (uint32_t i = 0; i + 4 < count; ++i) {
        MpegHeader h, second;
        if (!ParseHeader(probe + i, h) || h.frameLength <= 0) continue;
        uint32_t next = i + static_cast<uint32_t>(h.frameLength);
        if (next + 4 >= count || !ParseHeader(probe + next, second)) continue;
        if (second.version != h.version || second.layer != h.layer || second.sampleRate != h.sampleRate) continue;
        if (h.version && h.layer && h.sampleRate && h.channels) {
            port.Format() = h;
            return true;
        }
    }
    return false;
}

// An Ogg Vorbis stream: the decoder takes the probe as its first input.
bool SniffOgg(InputPort& port, StreamInput& stream, const uint8_t* probe, uint32_t count) {
    OggStreamDecoder* decoder = OggStreamDecoder::Create();
    if (!decoder) return false;
    std::memcpy(decoder->InputWindow(), probe, count);
    OggStreamInfo info;
    if (!decoder->Start(static_cast<int>(count)) || (decoder->GetInfo(info), info.channels <= 0 || info.rate <= 0)) {
        OggStreamDecoder::Destroy(decoder);
        return false;
    }
    port.Format() = FormatRecord{};
    port.Format().channels = info.channels;
    port.Format().sampleRate = static_cast<int32_t>(info.rate);
    port.Format().bitrate = std::max<int32_t>(0, static_cast<int32_t>(info.bitrateNominal) / 1000);
    stream.oggStream.reset(decoder);
    return true;
}

enum class Filled { kReady, kCutShort, kStopped, kTooSlow };

// Waits until the reader holds `blocks` blocks or its connection ended (kReady when it ended
// normally, kCutShort when it failed). A stream that trickles gives up prebufferMs after
// `started`, the moment its answer was accepted.
Filled WaitFilled(InputPort& port, int blocks, uint32_t started) {
    NetStreamReader& reader = port.StreamReader();
    const uint32_t limit = reader.GetLimits().prebufferMs;
    while (!port.StopRequested()) {
        if (!reader.HasSocket()) return reader.IsEndOfStream() ? Filled::kReady : Filled::kCutShort;
        if (reader.GetFilledBlocks() >= blocks) return Filled::kReady;
        const uint32_t waited = GetTickCount() - started;
        if (waited >= limit) return Filled::kTooSlow;
        port.WaitForChange(limit - waited);
    }
    return Filled::kStopped;
}

std::wstring TooSlow(InputPort& port) {
    const uint32_t seconds = (port.StreamReader().GetLimits().prebufferMs + 999) / 1000;
    return L"too slow: the stream did not fill its buffer in " + std::to_wstring(seconds) + L" s";
}

// Why the reader's last connection failed, or the fallback when it does not say.
std::wstring ReaderFailure(InputPort& port, const char* fallback) {
    std::string why = port.StreamReader().GetFailure();
    return StationTextToWide(why.empty() ? fallback : why);
}

// Sleeps ms unless a stop comes first; false when stopped.
bool RetryPause(InputPort& port, uint32_t ms) {
    const uint32_t start = GetTickCount();
    for (uint32_t waited = 0; !port.StopRequested() && waited < ms; waited = GetTickCount() - start)
        port.WaitForChange(ms - waited);
    return !port.StopRequested();
}

// One reconnect: the connection accepted and the prebuffer filled again.
bool ReconnectOnce(InputPort& port) {
    NetStreamReader& reader = port.StreamReader();
    reader.Close();
    port.SetStreamState(kStreamConnecting);
    if (port.StopRequested() || !reader.Open()) return false;
    port.SetStreamState(kStreamBuffering);
    if (WaitFilled(port, reader.GetPrebufferBlocks(), GetTickCount()) != Filled::kReady) return false;
    // A file now served at the address (an answer with a length that came whole) plays out
    // and ends, however short. Any other connection that closes before the prebuffer is full
    // counts as failed, so that a server that answers and closes at once does not hold the
    // player in a loop.
    if (!reader.IsLive() && reader.CameWhole()) return reader.GetFilledBlocks() > 0;
    return reader.HasSocket() || reader.GetFilledBlocks() >= reader.GetPrebufferBlocks();
}

// A live stream that closed, stalled or ran dry reconnects, with pauses between failed tries
// (the output plays what it holds meanwhile) until it has failed for the limits' give-up time;
// a stream with a length drains and ends.
bool Rebuffer(InputPort& port) {
    NetStreamReader& reader = port.StreamReader();
    if (!reader.IsLive()) {
        port.FinishPlayback(true, false);
        return false;
    }
    int remembered = port.PlayState();
    port.SetStreamState(kStreamConnecting);
    port.AnnouncePlayState(kStarting);
    const StreamLimits limits = reader.GetLimits();
    const size_t pauses = sizeof(limits.retryPausesMs) / sizeof(limits.retryPausesMs[0]);
    uint32_t firstFailure = 0;
    for (size_t attempt = 0; !ReconnectOnce(port); ++attempt) {
        if (port.StopRequested()) {
            port.FinishPlayback(false, false);
            return false;
        }
        uint32_t now = GetTickCount();
        if (attempt == 0) firstFailure = now;
        if (now - firstFailure >= limits.retryGiveUpMs) {
            port.FailPlayback(L"connection lost: " + ReaderFailure(port, "the station stopped sending"));
            return false;
        }
        if (!RetryPause(port, limits.retryPausesMs[std::min(attempt, pauses - 1)])) {
            port.FinishPlayback(false, false);
            return false;
        }
    }
    port.SetStreamState(kStreamReceiving);
    if (port.PlayState() == kStarting) port.AnnouncePlayState(remembered);
    return true;
}

enum UnderrunResult { kGoOn, kRebuffered, kRunOver };

// At the top of every pass: when the reader cannot satisfy the next Read (it blocks until it
// can) and the output has played everything, reconnect. Counting bytes rather than blocks
// matters: two blocks of which one is half read do not hold a whole Read. A stream that cannot
// reconnect (it ended, or has no station headers) goes on reading: Read hands over whatever
// still arrives, the last bytes included, and the run ends after them.
UnderrunResult CheckUnderrun(InputPort& port, uint32_t need) {
    NetStreamReader& reader = port.StreamReader();
    for (;;) {
        if (port.StopRequested()) {
            port.FinishPlayback(false, false);
            return kRunOver;
        }
        if (reader.GetFilledBytes() >= need) return kGoOn;
        if (!reader.IsLive()) return kGoOn;
        // A connection that is gone is tried again at once, while the output plays what it
        // holds (an output held for its prebuffer is let go for that); a connection that
        // only runs short is tried again when the output has played everything.
        const bool gone = !reader.HasSocket();
        if (gone) port.ReleasePrebuffer();
        if (gone || port.QueuedBuffers() == 0) {
            if (!Rebuffer(port)) return kRunOver;
            if (port.QueuedBuffers() == 0) port.HoldForPrebuffer();
            return kRebuffered;
        }
        // A block listed, a buffer played or a stop wakes this.
        port.WaitForChange(250);
    }
}

// How a stream format's loop ended: the run is over, or the stream was reconnected and its
// first bytes choose the decoder again (a station may send another format after a restart).
enum class LoopEnd { kOver, kReconnected };

enum TopUp { kTopped, kDataEnded, kRunFinished, kReconnected };

// The start of every pass of the MPEG and plug-in loops: the stop request, the underrun check,
// then the input buffer topped up from the reader. kDataEnded: the stream ended, and what it
// still delivered is in the buffer; kRunFinished: the run has been ended; kReconnected: a new
// connection (what was left of the old one's input is no use to it).
TopUp TopUpInput(InputPort& port, std::vector<uint8_t>& input, uint32_t& filled) {
    if (port.StopRequested()) {
        port.FinishPlayback(false, false);
        return kRunFinished;
    }
    if (filled >= kProbeBytes) return kTopped;  // still full (the probe, or input not taken)
    const UnderrunResult underrun = CheckUnderrun(port, kProbeBytes - filled);
    if (underrun == kRunOver) return kRunFinished;
    if (underrun == kRebuffered) return kReconnected;
    uint32_t got = 0;
    bool more = port.StreamReader().Read(input.data() + filled, kProbeBytes - filled, got) && got > 0;
    filled += got;
    return more ? kTopped : kDataEnded;
}

// Zero bytes behind the last frame, without which libmad does not decode it.
constexpr uint32_t kGuardBytes = 8;

// probe: the stream's first bytes, which identified the format and are audio as well.
LoopEnd MpegLoop(InputPort& port, StreamInput&, std::vector<uint8_t> input, uint32_t filled) {
    input.resize(kProbeBytes + kGuardBytes);
    for (;;) {
        TopUp topUp = TopUpInput(port, input, filled);
        if (topUp == kRunFinished) return LoopEnd::kOver;
        if (topUp == kReconnected) return LoopEnd::kReconnected;
        if (topUp == kDataEnded) break;
        uint32_t used = DecodeBuffer(port, input.data(), filled);
        if (used > filled) used = filled;
        std::memmove(input.data(), input.data() + used, filled - used);
        filled -= used;
    }
    // Whatever the reader delivered before the end still plays, the last frame included.
    if (filled > 0 && !port.StopRequested()) {
        std::memset(input.data() + filled, 0, kGuardBytes);
        DecodeBuffer(port, input.data(), filled + kGuardBytes);
    }
    port.FinishPlayback(true, false);
    return LoopEnd::kOver;
}

// "Artist - Title" (or the title alone) of the current logical stream, announced when it changes.
void UpdateOggTitle(InputPort& port, StreamInput& stream) {
    OggComments comments;
    stream.oggStream->GetComments(comments);
    const std::wstring& title = comments.slot[kOggTitle];
    if (title.empty()) return;
    std::wstring text = title;
    if (!comments.slot[kOggArtist].empty()) text = comments.slot[kOggArtist] + L" - " + title;
    if (!stream.title.Set(text)) return;
    port.PostMessage(WM_ENGINE_TITLE, reinterpret_cast<uintptr_t>(stream.title.Posted()), 0);
}

// A chained stream's link of another channel count or rate (its PCM cannot go to the output).
bool LinkFormatChanged(InputPort& port, StreamInput& stream) {
    OggStreamInfo info;
    stream.oggStream->GetInfo(info);
    return info.channels > 0 && info.rate > 0 &&
           (info.channels != port.Format().channels || info.rate != port.Format().sampleRate);
}

// The first frames of a link of another rate or channel count, held while the output plays out
// the link before and reopens for it (made when the run starts: the decode path allocates
// nothing). One decode call writes at most one output buffer.
struct LinkCarry {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(16384);
    uint32_t size = 0, used = 0;
};

// Reopens the output for the link just begun, its first `written` bytes carried over; false
// when the run cannot go on (stopped, or no output for the format).
bool ChangeOggLink(InputPort& port, StreamInput& stream, LinkCarry& carry, uint32_t written) {
    carry.size = std::min<uint32_t>(written, static_cast<uint32_t>(carry.bytes.size()));
    carry.used = 0;
    std::memcpy(carry.bytes.data(), port.PendingSpace(), carry.size);
    OggStreamInfo info;
    stream.oggStream->GetInfo(info);
    FormatRecord next = port.Format();
    next.channels = info.channels;
    next.sampleRate = static_cast<int32_t>(info.rate);
    next.bitrate = std::max<int32_t>(0, static_cast<int32_t>(info.bitrateNominal) / 1000);
    if (!port.ChangeFormat(next, InputPort::kPositionGoesOn, 0)) return false;
    // The carried frames go first, in buffers of the new format.
    const uint32_t frameBytes = 2 * static_cast<uint32_t>(next.channels);
    while (carry.used < carry.size && port.EnsurePendingBuffer()) {
        uint32_t n = std::min(carry.size - carry.used, port.PendingRoom());
        n -= n % frameBytes;
        if (n == 0) break;
        std::memcpy(port.PendingSpace(), carry.bytes.data() + carry.used, n);
        port.CommitPending(n, true);
        carry.used += n;
        if (port.PendingRoom() < frameBytes) port.SubmitPending();
    }
    return !port.StopRequested();
}

// One decode call into the pending buffer (which must exist), handed on when full. A link of
// another format reopens the output for itself; false when the run cannot go on after that.
bool DecodeOggPending(InputPort& port, StreamInput& stream, LinkCarry& carry, int supplied, uint32_t& written,
                      int& result) {
    written = 0;
    result = stream.oggStream->Decode(port.PendingSpace(), port.PendingRoom(), written, supplied);
    if (LinkFormatChanged(port, stream)) return ChangeOggLink(port, stream, carry, written);
    port.CommitPending(written, true);
    if (result == OggStreamDecoder::kOutputFull) port.SubmitPending();
    return true;
}

// The stream has ended: decode what the decoder still holds (the rest of the last link and
// any links that came whole with the last bytes) until it asks for input that will not come.
void DecodeOggTail(InputPort& port, StreamInput& stream, LinkCarry& carry) {
    while (!port.StopRequested() && !port.SeekRequested() && port.EnsurePendingBuffer()) {
        uint32_t written = 0;
        int result = 0;
        if (!DecodeOggPending(port, stream, carry, 0, written, result)) return;
        if (result != OggStreamDecoder::kOutputFull && (result != OggStreamDecoder::kNeedInput || written == 0))
            return;
    }
}

LoopEnd OggLoop(InputPort& port, StreamInput& stream) {
    NetStreamReader& reader = port.StreamReader();
    LinkCarry carry;
    for (;;) {
        UpdateOggTitle(port, stream);
        if (port.StopRequested()) {
            port.FinishPlayback(false, false);
            return LoopEnd::kOver;
        }
        UnderrunResult underrun = CheckUnderrun(port, static_cast<uint32_t>(stream.oggStream->Wanted()));
        if (underrun == kRunOver) return LoopEnd::kOver;
        // The reconnected stream starts with fresh headers, maybe of another format.
        if (underrun == kRebuffered) return LoopEnd::kReconnected;
        OggStreamDecoder& decoder = *stream.oggStream;
        int supplied = 0;
        bool ended = false;
        if (decoder.Wanted() != 0) {
            uint32_t got = 0;
            ended = !reader.Read(decoder.InputWindow(), static_cast<uint32_t>(decoder.Wanted()), got) || got == 0;
            supplied = static_cast<int>(got);
            if (ended && got == 0) {
                DecodeOggTail(port, stream, carry);
                port.FinishPlayback(true, false);
                return LoopEnd::kOver;
            }
        }
        if (!port.EnsurePendingBuffer() || port.StopRequested()) continue;
        uint32_t written = 0;
        int result = 0;
        if (!DecodeOggPending(port, stream, carry, supplied, written, result)) {
            if (port.StopRequested()) port.FinishPlayback(false, false);
            else port.FailPlayback(L"the output cannot play the stream's new format");
            return LoopEnd::kOver;
        }
        if (result < 0) {
            port.FailPlayback(L"the stream cannot be decoded");
            return LoopEnd::kOver;
        }
        if (ended) {
            DecodeOggTail(port, stream, carry);
            port.FinishPlayback(true, false);
            return LoopEnd::kOver;
        }
    }
}

LoopEnd PluginLoop(InputPort& port, StreamInput& stream) {
    std::vector<uint8_t> input(kProbeBytes);
    uint32_t filled = 0;
    for (;;) {
        TopUp topUp = TopUpInput(port, input, filled);
        if (topUp == kRunFinished) return LoopEnd::kOver;
        if (topUp == kReconnected) return LoopEnd::kReconnected;
        const bool more = topUp == kTopped;
        if (!more && filled == 0) break;
        if (!port.EnsurePendingBuffer() || port.StopRequested()) continue;
        int32_t consumed = 0;
        uint32_t recorded = 0;
        int result = DecodePluginStream(port.Plugins(), stream.plugin, input.data(), static_cast<int32_t>(filled), consumed,
                                        port.PendingSpace(), port.PendingRoom(), recorded);
        if (result < 0) {
            port.FailPlayback(L"the stream cannot be decoded");
            return LoopEnd::kOver;
        }
        if (recorded > 0) {
            port.CommitPending(recorded, !PluginStreamEqualizes(port.Plugins(), stream.plugin));
            port.SubmitPending();
        }
        if (result == 1 || !more) break;
        uint32_t used = static_cast<uint32_t>(consumed);
        std::memmove(input.data(), input.data() + used, filled - used);
        filled -= used;
    }
    port.FinishPlayback(true, false);
    return LoopEnd::kOver;
}

bool SniffPlugin(InputPort& port, StreamInput& stream, const uint8_t* probe, uint32_t count) {
    return OpenPluginStream(port.Plugins(), stream.plugin, port.Format(), probe, static_cast<int32_t>(count));
}

// The stream formats in the order they are tried on the first bytes. loop runs the stream to
// its end; it is given those first bytes, which the MPEG loop plays as audio.
struct StreamFormatOps {
    int format;  // StreamFormat
    bool (*sniff)(InputPort& port, StreamInput& stream, const uint8_t* probe, uint32_t count);
    LoopEnd (*loop)(InputPort& port, StreamInput& stream, std::vector<uint8_t> probe, uint32_t got);
};

const StreamFormatOps kStreamFormats[] = {
    {kStreamFormatMpeg, SniffMpeg, MpegLoop},
    {kStreamFormatOgg, SniffOgg,
     [](InputPort& port, StreamInput& stream, std::vector<uint8_t>, uint32_t) { return OggLoop(port, stream); }},
    {kStreamFormatPlugin, SniffPlugin,
     [](InputPort& port, StreamInput& stream, std::vector<uint8_t>, uint32_t) { return PluginLoop(port, stream); }},
};

// The first format whose sniff takes the stream's first bytes (it sets the format record and
// the decoder); null when none does.
const StreamFormatOps* SniffFormat(InputPort& port, StreamInput& stream, const uint8_t* probe, uint32_t count) {
    for (const StreamFormatOps& f : kStreamFormats)
        if (f.sniff(port, stream, probe, count)) return &f;
    return nullptr;
}

// After a reconnect: the new connection's first bytes choose the decoder again, as at the start.
// The same rate and channels play on in the open output; another rate or channel count plays out
// what is queued and reopens the output, as a chained Ogg link does. Null when the run has been
// ended here.
const StreamFormatOps* ResumeStream(InputPort& port, StreamInput& stream, std::vector<uint8_t>& probe, uint32_t& got) {
    probe.assign(kProbeBytes, 0);
    got = 0;
    // A file shorter than the probe is all there: what came is sniffed and played.
    port.StreamReader().Read(probe.data(), kProbeBytes, got);
    if (got == 0) {
        port.FinishPlayback(true, false);
        return nullptr;
    }
    const FormatRecord before = port.Format();
    const int kind = stream.format;
    stream.oggStream.reset();
    if (stream.plugin.plugin >= 0) ClosePluginStream(port.Plugins(), stream.plugin);
    const StreamFormatOps* chosen = SniffFormat(port, stream, probe.data(), got);
    const FormatRecord next = port.Format();
    // Until the output changes, what is queued is in the old format.
    port.Format() = before;
    if (!chosen) {
        port.FailPlayback(L"not an audio stream");
        return nullptr;
    }
    if (chosen->format != kStreamFormatOgg) stream.title.Clear();
    stream.format = chosen->format;
    const bool reshaped = next.channels != before.channels || next.sampleRate != before.sampleRate;
    if (!reshaped) {
        port.Format() = next;
    } else if (!port.ChangeFormat(next, InputPort::kPositionGoesOn, 0)) {
        if (port.StopRequested()) port.FinishPlayback(false, false);
        else port.FailPlayback(L"the output cannot play the stream's new format");
        return nullptr;
    }
    // A fresh MPEG decoder for frames of another kind or shape.
    if (chosen->format == kStreamFormatMpeg && (reshaped || kind != kStreamFormatMpeg) && !port.ResetSlotDecoder()) {
        port.FailPlayback(L"the stream cannot be decoded");
        return nullptr;
    }
    return chosen;
}

void StreamDecodeThread(InputPort& port, InputState& state) {
    StreamInput& stream = Own(state);
    NetStreamReader& reader = port.StreamReader();
    port.SetStreamState(kStreamConnecting);
    port.AnnouncePlayState(kStarting);
    // A Stop may have come before this thread got here: connecting would only delay it.
    if (port.StopRequested() || !reader.Open()) {
        port.FailPlayback(ReaderFailure(port, "cannot connect"));
        return;
    }
    port.SetStreamState(kStreamBuffering);
    const uint32_t started = GetTickCount();
    // The probe's blocks first, so that a stream that trickles cannot hold the Read below.
    if (WaitFilled(port, static_cast<int>(kProbeBytes / kStreamBlockSize), started) == Filled::kTooSlow) {
        port.FailPlayback(TooSlow(port));
        return;
    }
    std::vector<uint8_t> probe(kProbeBytes);
    uint32_t got = 0;
    // A stream that ends within the probe (a short file) is sniffed and played from what came.
    if (!reader.Read(probe.data(), kProbeBytes, got) && got == 0) {
        port.FailPlayback(ReaderFailure(port, "the stream is empty"));
        return;
    }
    port.Format() = FormatRecord{};
    const StreamFormatOps* chosen = SniffFormat(port, stream, probe.data(), got);
    if (!chosen) {
        port.FailPlayback(L"not an audio stream");
        return;
    }
    stream.format = chosen->format;
    if (!port.StartOutput()) {
        port.FailPlayback(L"cannot open the audio output");
        return;
    }
    const Filled filled = WaitFilled(port, reader.GetPrebufferBlocks(), started);
    if (filled != Filled::kReady) {
        port.FailPlayback(filled == Filled::kTooSlow ? TooSlow(port)
                                                     : ReaderFailure(port, "the stream ended while buffering"));
        return;
    }
    port.SetStreamState(kStreamReceiving);
    port.AnnouncePlayState(kPlaying);
    while (chosen->loop(port, stream, std::move(probe), got) == LoopEnd::kReconnected) {
        chosen = ResumeStream(port, stream, probe, got);
        if (!chosen) return;
    }
}

void RewindStream(InputPort& port, InputState& state) {
    StreamInput& stream = Own(state);
    stream.oggStream.reset();
    stream.title.Clear();
    if (stream.plugin.plugin >= 0) ClosePluginStream(port.Plugins(), stream.plugin);
    stream.format = kStreamFormatNone;
}

}  // namespace

bool GetOggStreamTitle(InputState& streamState, std::wstring& out) { return Own(streamState).title.Get(out); }

const SourceOps kStreamSource = {
    .name = "stream",
    .create = MakeState<StreamInput>,
    // opened by OpenStream, not offered files
    .run = StreamDecodeThread,
    .rewind = RewindStream,
    .close = [](InputPort& port, InputState& state) {
        RewindStream(port, state);
        port.StreamReader().Reset();
    },
};

}  // namespace vl

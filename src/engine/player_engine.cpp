#include "engine/player_engine.h"

#include <algorithm>
#include <cstring>

#include "engine/input/mpeg_decoder.h"
#include "engine/input/mpeg_track.h"
#include "engine/input/net_stream_reader.h"
#include "engine/input/replay_gain_tags.h"
#include "engine/input/source.h"
#include "engine/input/stream_playback.h"
#include "engine/input/tags.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vl {

namespace {

// Set on a decode thread, which must not allocate while it plays: its posts wait in the
// relay's ring, and the files it is done with are closed by the user interface.
thread_local bool t_decoding = false;

using EngineGuard = std::lock_guard<InterruptibleLock>;

// The longest a decode-thread wait sleeps without being woken: every change it waits for sets
// the event, so this is only a backstop.
constexpr uint32_t kLongestWaitMs = 250;

}  // namespace

void MpegDecoderDeleter::operator()(MpegDecoder* decoder) const { decoder->Destroy(); }

PlayerEngine::PlayerEngine()
    : streamReader(std::make_unique<NetStreamReader>()) {
    for (const SourceOps* row : InputRows()) inputs.push_back({row, row->create()});
    output.SetChangeEvent(&changed);
    streamReader->SetChangeEvent(&changed);
    slotEq = DefaultEqualizer();
    eq = slotEq;
    int bufferLen = 500, alwaysOpen = 0, fade = 0;
    output.GetDefaults(bufferLen, alwaysOpen, fade);
    outputSettings = OutputSettings{};
    outputSettings.bufferLenMs = bufferLen;
    outputSettings.fade = fade;
    outputSettings.alwaysOpenDev = alwaysOpen;
    plugins.Load();
}

PlayerEngine::~PlayerEngine() {
    Close();
    output.CloseDevice();
    plugins.Unload();
}

PlayerEngine* CreateEngine() { return new PlayerEngine(); }
void DestroyEngine(PlayerEngine* engine) { delete engine; }

void PlayerEngine::PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    relay.Post(message, wParam, lParam);
    // The operations of the user interface may allocate: what they post has reached the window
    // when they return (a stop can then take its state messages back).
    if (!t_decoding) relay.Flush();
}

void PlayerEngine::SetNotifyWindow(MessageSink* sink) {
    relay.SetSink(sink);
    streamReader->SetNotifyWindow(sink);
}

void PlayerEngine::SetPlayState(int state, intptr_t failed) {
    playState = state;
    PostMessage(WM_ENGINE_STATE, static_cast<uintptr_t>(state), failed);
}

void PlayerEngine::AnnouncePlayState(int state) {
    if (playState != state) SetPlayState(state, 0);
}

// ---------------------------------------------------------------- open and close

bool PlayerEngine::Open(const std::wstring& newPath) {
    EngineGuard lock(engineLock);
    Close();
    atTrackStart = 1;
    // The decoder plug-ins open files themselves: a FIFO must not reach them.
    if (newPath.empty() || !IsRegularFile(newPath)) return false;
    for (Input& input : inputs) {
        if (input.row->offersFiles && input.row->open(*this, *input.state, newPath)) {
            path = newPath;
            openInput = input.row;
            replayGain.SetTags(GainTagsOf(newPath));
            return true;
        }
    }
    Close();
    return false;
}

void PlayerEngine::SetUntaggedGains(UntaggedGains gains) {
    std::lock_guard<std::mutex> lock(untaggedLock);
    untaggedGains = std::move(gains);
}

ReplayGainTags PlayerEngine::GainTagsOf(const std::wstring& file) {
    ReplayGainTags tags = ReadReplayGainTags(file);
    if (tags.hasTrack || tags.hasAlbum) return tags;
    std::lock_guard<std::mutex> lock(untaggedLock);
    if (untaggedGains) untaggedGains(file, tags);
    return tags;
}

bool PlayerEngine::OpenStream(const std::wstring& url) {
    EngineGuard lock(engineLock);
    Close();
    if (!streamReader->SetUrl(url)) return false;
    path = url;
    openInput = &kStreamSource;
    streamState = kStreamIdle;
    return true;
}

void PlayerEngine::Close() {
    EngineGuard lock(engineLock);
    Stop();
    CloseSource();
}

void PlayerEngine::CloseSource() {
    CloseGoneTrack();
    queued.reset();
    heard.reset();
    fileReader.Close();
    for (Input& input : inputs) input.row->close(*this, *input.state);
    streamState = kStreamNone;
    format = FormatRecord{};
    totalSamples = 0;
    path.clear();
    openInput = &kNoSource;
    replayGain.Clear();
}

void PlayerEngine::FadeOutAndStop(int ms) {
    // The software volume scales the audio as the device takes it, so the ramp is heard once the
    // device has played what it held at the ramp's end (a sound server holds a quarter of a
    // second, and takes a tenth at a time); only then is the stop silent.
    constexpr int kSteps = 15, kMostLagMs = 1000, kMarginMs = 20;
    if (playState == kPlaying && ms > 0) {
        const uint32_t volume = GetWaveVolume();
        const uint32_t left = volume & 0xFFFF, right = volume >> 16;
        for (int step = 1; step <= kSteps && playState == kPlaying; ++step) {
            const uint32_t k = static_cast<uint32_t>(kSteps - step);
            SetWaveVolume((left * k / kSteps) | ((right * k / kSteps) << 16));
            Sleep(static_cast<uint32_t>(ms / kSteps));
        }
        if (playState == kPlaying) Sleep(static_cast<uint32_t>(std::min(output.VolumeLagMs(), kMostLagMs) + kMarginMs));
        Stop();
        SetWaveVolume(volume);
        return;
    }
    Stop();
}

// ---------------------------------------------------------------- play, stop, pause

bool PlayerEngine::Play() {
    EngineGuard lock(engineLock);
    if (openInput == &kNoSource) return false;
    if (playState == kPaused) {
        Pause();
        return true;
    }
    if (playState != kStopped) return false;
    // A run that ended by itself leaves its thread to be joined here. A thread that has not
    // finished is a run still starting (its state not posted yet): it waits for engineLock,
    // so joining it here would hang both.
    if (decodeThread.Joinable()) {
        if (!decodeThread.Finished() && !runEnding) return false;
        decodeThread.Join();  // the run has posted its end and only returns
    }
    runEnding = 0;
    {
        std::lock_guard<std::mutex> guard(failureLock);
        failure.clear();
    }
    return decodeThread.Start([this] { DecodeThread(); });
}

void PlayerEngine::Stop() {
    EngineGuard lock(engineLock);
    StopLocked();
}

void PlayerEngine::StopLocked() {
    CommitHeard();  // before the output forgets what it played
    if (decodeThread.Joinable()) {
        run.stopRequested = 1;
        streamReader->RequestStop();
        output.Reset();
        WakeDecodeThread();
        decodeThread.Join();
        streamReader->ClearStopRequest();
    }
    // Stopped before the join was heard: the track heard is the open one.
    UnwindJoin();
    run.Reset();
    Seek(0);
    // What the run posted last has reached the window: the caller may take it back.
    relay.Flush();
}

void PlayerEngine::Pause() {
    EngineGuard lock(engineLock);
    if (openInput == &kNoSource || openInput == &kStreamSource) return;
    std::lock_guard<std::mutex> hold(holdLock);
    if (runEnding) return;  // the run is past its last sample: nothing left to hold
    if (playState == kPlaying) {
        output.Pause(true);
        run.prebufferWait = 0;
        SetPlayState(kPaused, 0);
    } else if (playState == kPaused) {
        output.Pause(false);
        if (output.QueuedCount() >= output.RingCount()) output.Start(false);
        else run.prebufferWait = 1;
        SetPlayState(kPlaying, 0);
    }
    changed.Set();
}

void PlayerEngine::ReleaseOutput() {
    EngineGuard lock(engineLock);
    if (playState != kStopped || decodeThread.Joinable()) StopLocked();
    output.CloseDevice();
}

// ---------------------------------------------------------------- position

const SideTrack* PlayerEngine::Heard() {
    CommitHeard();
    return heard.get();
}

int PlayerEngine::GetDuration() {
    EngineGuard lock(engineLock);
    const SideTrack* h = Heard();
    const uint32_t total = h ? h->totalSamples : totalSamples.load();
    const int rate = h ? h->format.sampleRate : format.sampleRate;
    if (openInput == &kNoSource || rate <= 0) return 0;
    return static_cast<int>(static_cast<double>(total) / rate * 1000.0);
}

int PlayerEngine::GetPosition() {
    EngineGuard lock(engineLock);
    const SideTrack* h = Heard();
    const int rate = h ? h->format.sampleRate : format.sampleRate;
    if (openInput == &kNoSource || rate <= 0) return 0;
    double frames = h ? h->startSample : run.startSample.load();
    if (playState != kStopped) {
        const uint32_t base = h ? h->playedBase : run.playedBase.load();
        const uint32_t played = output.GetPlayedFrames();
        if (played > base) frames += played - base;
    }
    return static_cast<int>(frames * 1000.0 / rate);
}

std::wstring PlayerEngine::GetPath() {
    EngineGuard lock(engineLock);
    const SideTrack* h = Heard();
    return h ? h->path : path;
}

bool PlayerEngine::Seek(int ms) {
    EngineGuard lock(engineLock);
    std::lock_guard<std::mutex> decode(decodeLock);
    if (openInput == &kNoSource) return false;
    if (ms < 0) ms = 0;
    if (ms >= GetDuration()) return false;
    // A seek is in the track heard: the decode side goes back to it.
    const bool unwound = heard != nullptr;
    UnwindJoin();
    const SourceOps& source = Source();
    bool ok = source.seek(*this, SourceState(), ms);
    // The decode side must not stay where the join left it.
    if (!ok && unwound) source.seek(*this, SourceState(), 0);
    atTrackStart = run.startSample == 0 ? 1 : 0;
    if (ok) {
        run.sentSamples = 0;
        run.endReached = 0;
        SetDecodePriority(THREAD_PRIORITY_BELOW_NORMAL);
    }
    return ok;
}

void PlayerEngine::SeekReached(uint32_t frame) {
    run.seekRequested = 1;
    run.startSample = frame;
    run.playedBase = 0;
    output.Reset();
    WakeDecodeThread();
}

void PlayerEngine::WakeDecodeThread() {
    engineLock.Interrupt();
    changed.Set();
}

// ---------------------------------------------------------------- joining the next track

bool PlayerEngine::QueueNext(const std::wstring& next, bool fade) {
    EngineGuard lock(engineLock);
    if (Heard()) {
        if (next == path) return true;  // the join made stands
        if (!TakeBackJoin()) return false;
    }
    queued.reset();
    crossfadeNext = 0;
    if (next.empty() || !IsRegularFile(next)) return false;
    std::unique_ptr<SideTrack> side = PrepareSide(next);
    if (!side) return false;
    // The output goes on as it is: the next track must play in its format.
    if (side->format.sampleRate != format.sampleRate || side->format.channels != format.channels ||
        side->input->outputBits(*side->state) != OutputBits())
        return false;
    side->gain = GainTagsOf(next);
    queued = std::move(side);
    crossfadeNext = fade ? 1 : 0;
    return true;
}

std::unique_ptr<SideTrack> PlayerEngine::PrepareSide(const std::wstring& next) {
    const SourceOps* open = openInput;
    if (open == &kNoSource || open == &kStreamSource) return nullptr;
    // The open input first, then the others that are offered files.
    for (int i = -1; i < static_cast<int>(inputs.size()); ++i) {
        const SourceOps& input = i < 0 ? *open : *inputs[i].row;
        if (i >= 0 && (!input.offersFiles || &input == open)) continue;
        auto side = std::make_unique<SideTrack>();
        side->path = next;
        side->nativePath = NativePath(next);
        side->input = side->stateInput = &input;
        side->state = input.create();
        // Another input's own state holds no file: it measures the next one beside the open source.
        if (input.prepareNext(*this, StateOf(input), next, *side)) return side;
    }
    return nullptr;
}

void PlayerEngine::SwapSide(SideTrack& side) {
    std::swap(path, side.path);
    std::swap(format, side.format);
    const uint32_t total = totalSamples;
    totalSamples = side.totalSamples;
    side.totalSamples = total;
    const ReplayGainTags gain = replayGain.Tags();
    replayGain.SetTags(side.gain);
    side.gain = gain;
    side.stateInput->swapState(StateOf(*side.stateInput), *side.state);
    const SourceOps* input = side.input;
    side.input = openInput;
    openInput = input;
}

bool PlayerEngine::JoinQueued() { return JoinNext(false); }

bool PlayerEngine::JoinNext(bool acrossInputs) {
    // Stop holds engineLock while it waits for this thread: the wait gives up when asked to.
    if (!engineLock.LockUnless([this] { return run.stopRequested || run.seekRequested; })) return false;
    EngineGuard engine(engineLock, std::adopt_lock);
    std::lock_guard<std::mutex> decode(decodeLock);
    if (!queued || heard || run.stopRequested || run.seekRequested || run.endReached) return false;
    // A file of another input is joined by the decode thread once the open input has ended.
    if (queued->input != openInput && !acrossInputs) return false;
    std::unique_ptr<SideTrack> side = std::move(queued);
    if (!fileReader.OpenNative(side->nativePath)) return false;
    SwapSide(*side);
    // The next track's first sample follows the last one queued or still pending.
    const uint32_t frameBytes = static_cast<uint32_t>(OutputBits() / 8 * (format.channels > 0 ? format.channels : 1));
    const uint32_t pendingFrames = run.pendingBuffer ? (outputBufferSize - run.pendingFree) / frameBytes : 0;
    side->startSample = run.startSample;
    side->playedBase = run.playedBase;
    side->boundary = output.QueuedTotal() + pendingFrames;
    run.startSample = 0;
    run.playedBase = side->boundary;
    run.sentSamples = 0;
    run.endReached = 0;
    heard = std::move(side);
    heardPending = 1;
    crossfadeNext = 0;
    crossfade.BeginMix();
    Source().rewind(*this, SourceState());
    // A fresh decoder: the track decodes as it would alone.
    if (!ResetSlotDecoder()) return false;
    return true;
}

void PlayerEngine::CommitHeard() {
    if (!t_decoding) CloseGoneTrack();
    if (!heard || output.GetPlayedFrames() < heard->boundary) return;
    // Two joins heard with no operation between them: the first track goes as it is.
    if (gone) CloseGoneTrack();
    // The track heard was of another input: that input lets its file go.
    goneInput = heard->input != openInput ? heard->input : nullptr;
    gone = std::move(heard);
    heardPending = 0;
    // A decode thread leaves the closing to the next operation of the user interface: a
    // plug-in's Close belongs to that thread, and closing a file frees what decoded it.
    if (!t_decoding) CloseGoneTrack();
    PostMessage(WM_ENGINE_TRACK, 0, 0);
}

void PlayerEngine::CloseGoneTrack() {
    if (goneInput) goneInput->close(*this, StateOf(*goneInput));
    goneInput = nullptr;
    gone.reset();
}

void PlayerEngine::TryCommitHeard() {
    if (!heardPending || !engineLock.try_lock()) return;
    EngineGuard engine(engineLock, std::adopt_lock);
    CommitHeard();
}

bool PlayerEngine::TakeBackJoin() { return Seek(GetPosition()) && !heard; }

void PlayerEngine::UnwindJoin() {
    if (!heard) return;
    std::unique_ptr<SideTrack> side = std::move(heard);
    heardPending = 0;
    fileReader.Open(side->path);
    SwapSide(*side);
    run.startSample = side->startSample;
    run.playedBase = side->playedBase;
    queued = std::move(side);
}

bool PlayerEngine::SeekForward(int ms) {
    EngineGuard lock(engineLock);
    if (openInput == &kNoSource) return false;
    return Seek(GetPosition() + ms);
}

bool PlayerEngine::SeekBackward(int ms) {
    EngineGuard lock(engineLock);
    if (openInput == &kNoSource) return false;
    return Seek(GetPosition() - ms);
}

// ---------------------------------------------------------------- information

void PlayerEngine::GetTrackInfo(TrackInfo& info) {
    EngineGuard lock(engineLock);
    if (openInput == &kNoSource) return;
    const SideTrack* h = Heard();
    info = TrackInfoOf(h ? h->format : format, GetDuration());
}

bool PlayerEngine::GetTagInfo(TagInfo& tags) {
    EngineGuard lock(engineLock);
    const SourceOps& source = Source();
    // The track heard keeps its state in the side track until the join is heard, or in its
    // own input's place when that is another input.
    if (const SideTrack* h = Heard()) {
        if (h->input != openInput) return h->input->getTags(*this, StateOf(*h->input), tags);
        return source.getTags(*this, *h->state, tags);
    }
    return source.getTags(*this, SourceState(), tags);
}

bool PlayerEngine::ReadFileTags(const std::wstring& file, TagInfo& tags) {
    if (!IsRegularFile(file)) return false;
    // Asked by tagOrder: the content tests of some readers take files of another kind.
    for (int order = 0;; ++order) {
        bool any = false;
        for (const Input& input : inputs) {
            if (input.row->tagOrder != order) continue;
            any = true;
            if (input.row->readFileTags(*this, file, tags)) return true;
        }
        if (!any) return false;
    }
}

void PlayerEngine::GetGenreName(int index, std::wstring& out) { vl::GetGenreName(index, out); }

int PlayerEngine::GetPluginCount() const { return plugins.Count(); }

const VlDecoderRecord* PlayerEngine::GetPlugin(int index) const {
    const PluginEntry* e = plugins.At(index);
    return e ? e->record : nullptr;
}

uint32_t PlayerEngine::GetPluginCaps(int index) const {
    const PluginEntry* e = plugins.At(index);
    return e ? e->caps : 0;
}

bool PlayerEngine::DescribePluginFile(std::wstring& plugin, std::wstring& codec) {
    EngineGuard lock(engineLock);
    return vl::DescribePluginFile(plugins, StateOf(kPluginSource), plugin, codec);
}

// ---------------------------------------------------------------- settings

void PlayerEngine::SetEqualizer(const EqualizerParams& params) {
    eq = params;
    {
        std::lock_guard<std::mutex> lock(slotMutex);
        slotEq = params;
        if (mpegDecoder) mpegDecoder->SetEqualizer(params);
    }
    effects.SetEqualizer(params);
    plugins.SetEqualizer(params);
}

bool PlayerEngine::SetOutputSettings(const OutputSettings& settings) {
    EngineGuard lock(engineLock);
    if (playState != kStopped || settings.prebufferPercent < 0 || settings.prebufferPercent > 100)
        return false;
    // A run just started has not posted its state yet, but it is no longer stopped; joining it
    // here would hang both (it waits for engineLock in StartOutput).
    if (decodeThread.Joinable() && !decodeThread.Finished() && !runEnding) return false;
    const auto fades = [](const OutputSettings& s) { return s.fade && !s.bitPerfect; };
    if (settings.bufferLenMs != outputSettings.bufferLenMs || fades(settings) != fades(outputSettings) ||
        settings.alwaysOpenDev != outputSettings.alwaysOpenDev) {
        // A run that ended by itself may still be finishing with the device.
        if (decodeThread.Joinable()) decodeThread.Join();
        output.CloseDevice();
        if (!output.Configure(settings.bufferLenMs, settings.alwaysOpenDev, fades(settings) ? 1 : 0)) return false;
    }
    outputSettings = settings;
    return true;
}

void PlayerEngine::GetBufferInfo(uint32_t& audioTotal, uint32_t& audioUsed, uint32_t& streamTotal,
                                 uint32_t& streamUsed) {
    output.GetRingInfo(audioTotal, audioUsed);
    streamReader->GetBufferState(streamTotal, streamUsed);
}

bool PlayerEngine::GetStreamInfo(std::wstring* name, std::wstring* genre, std::wstring* url) {
    return streamReader->GetStreamInfo(name, genre, url);
}

bool PlayerEngine::GetStreamTitle(std::wstring& out) {
    return GetOggStreamTitle(StateOf(kStreamSource), out) || streamReader->GetStreamTitle(out);
}

bool PlayerEngine::SetStreamSettings(const StreamSettings& settings) {
    NetStreamReader& r = *streamReader;
    if (!r.SetBufferBlocks(settings.bufferBlocks)) return false;
    r.SetPrebufferBlocks(settings.prebufferBlocks < settings.bufferBlocks ? settings.prebufferBlocks
                                                                          : settings.bufferBlocks);
    r.SetProxy(settings.useProxy != 0, settings.proxy);
    r.SetUserAgent(settings.userAgent);
    return true;
}

void PlayerEngine::GetStreamSettings(StreamSettings& settings) {
    NetStreamReader& r = *streamReader;
    settings.bufferBlocks = r.GetBufferBlocks();
    settings.prebufferBlocks = r.GetPrebufferBlocks();
    std::wstring text;
    settings.useProxy = r.GetProxy(text) ? 1 : 0;
    settings.proxy = text;
    r.GetUserAgent(settings.userAgent);
}

void PlayerEngine::SetStreamLimits(const StreamLimits& limits) { streamReader->SetLimits(limits); }

StreamLimits PlayerEngine::GetStreamLimits() const { return streamReader->GetLimits(); }

int PlayerEngine::GetStreamBuffered() {
    return streamState >= kStreamConnecting ? streamReader->GetFilledBlocks() : 0;
}

// ---------------------------------------------------------------- the decode thread

const SourceOps& PlayerEngine::Source() const { return *openInput; }

InputState& PlayerEngine::SourceState() { return StateOf(*openInput); }

// The state of "nothing open" is never touched: every operation of kNoSource is a default.
InputState& PlayerEngine::StateOf(const SourceOps& row) const {
    static InputState none;
    for (const Input& input : inputs)
        if (input.row == &row) return *input.state;
    return none;
}

DeviceFormat PlayerEngine::GetDeviceFormat() {
    const WaveFormat open = output.OpenFormat();
    DeviceFormat f{open.bitsPerSample, open.sampleRate, open.channels, false};
    if (f.bits == 0 || playState == kStopped) return DeviceFormat{};
    const uint32_t volume = GetWaveVolume();
    const bool fullVolume = (volume & 0xFFFF) == 0xFFFF && (volume >> 16) == 0xFFFF;
    // Cutting silence drops samples: that is no longer the file either.
    f.bitPerfect = outputSettings.bitPerfect && outputSettings.crossfadeSeconds == 0 &&
                   !outputSettings.suppressZeroSamples && fullVolume &&
                   replayGain.Unity() && effects.Untouched(f.channels) && f.bits == OutputBits() &&
                   f.sampleRate == format.sampleRate;
    return f;
}

int PlayerEngine::OutputBits() const { return Source().outputBits(StateOf(Source())); }

void PlayerEngine::DecodeThread() {
    t_decoding = true;
    const SourceOps& source = Source();
    InputState& state = SourceState();
    if (source.run) {
        source.run(*this, state);
        return;
    }
    if (playState != kStarting) SetPlayState(kStarting, 0);
    if (!StartOutput()) {
        const std::wstring why = output.OpenFailure();
        if (why.empty()) FinishPlayback(false, true);
        else FailPlayback(why);
        return;
    }
    if (playState != kPlaying) SetPlayState(kPlaying, 0);
    for (;;) {
        const SourceOps* open = openInput;
        const int result = open->decodeStep(*this, StateOf(*open));
        // A seek undid a join into a file of another input: the decode side is that input again.
        if (openInput != open && result != kDecodeStopped) continue;
        if (result == kDecodeEnded) {
            SubmitPending();
            if (JoinNext(true)) continue;
            if (FinishPlayback(true, false)) return;
        } else if (result == kDecodeStopped) {
            FinishPlayback(false, false);
            return;
        } else {
            FinishPlayback(false, true);
            return;
        }
    }
}

bool PlayerEngine::StartOutput() {
    // Stop holds engineLock while it waits for this thread: the wait gives up when asked to.
    if (!engineLock.LockUnless([this] { return run.stopRequested != 0; })) return false;
    EngineGuard engine(engineLock, std::adopt_lock);
    bool ok = false;
    if (!run.stopRequested) {
        const int bits = OutputBits();
        if (output.OpenDevice(format.channels, format.sampleRate, bits)) {
            outputBufferSize = output.BufferSize();
            output.Start(true);
            if (CreateSlotDecoder()) {
                effects.Prepare(format.channels, format.sampleRate);
                PrepareCrossfade();
                run.prebufferWait = 1;
                run.stopRequested = 0;
                SetDecodePriority(THREAD_PRIORITY_BELOW_NORMAL);
                ok = true;
            }
        }
    }
    return ok;
}

// ---------------------------------------------------------------- the inputs' door

void PlayerEngine::HoldForPrebuffer() {
    output.Start(true);
    run.prebufferWait = 1;
}

bool PlayerEngine::CreateSlotDecoder() {
    MpegDecoder* decoder = MpegDecoder::Create();
    std::lock_guard<std::mutex> lock(slotMutex);
    if (decoder) decoder->SetEqualizer(slotEq);
    mpegDecoder.reset(decoder);
    return decoder != nullptr;
}

void PlayerEngine::DestroySlotDecoder() {
    std::lock_guard<std::mutex> lock(slotMutex);
    mpegDecoder.reset();
}

bool PlayerEngine::ResetSlotDecoder() {
    {
        // The decoder there is starts afresh in place: the decode thread allocates nothing.
        std::lock_guard<std::mutex> lock(slotMutex);
        if (mpegDecoder) {
            mpegDecoder->Reset();
            return true;
        }
    }
    return CreateSlotDecoder();
}

bool PlayerEngine::EnsurePendingBuffer() {
    if (!run.pendingBuffer) {
        run.pendingBuffer = output.GetFreeBuffer();
        run.pendingFree = outputBufferSize;
    }
    return run.pendingBuffer != nullptr;
}

uint8_t* PlayerEngine::PendingSpace() const {
    return run.pendingBuffer ? run.pendingBuffer->lpData + (outputBufferSize - run.pendingFree) : nullptr;
}

void PlayerEngine::CommitPending(uint32_t bytes, bool equalize) {
    if (!run.pendingBuffer) return;
    if (bytes > run.pendingFree) bytes = run.pendingFree;
    if (equalize) effects.Equalize(PendingSpace(), bytes, OutputBits());
    run.pendingFree -= bytes;
}

void PlayerEngine::SubmitPending() {
    if (!run.pendingBuffer) return;
    // Leading silence that is left out moves the position at once: not while paused.
    while (atTrackStart && outputSettings.suppressZeroSamples && playState == kPaused && !run.stopRequested &&
           !run.seekRequested)
        changed.Wait(kLongestWaitMs);
    // Under the decode lock: audio decoded before a seek is dropped, never queued after the
    // seek has emptied the output (it would be heard and counted at the new position).
    std::lock_guard<std::mutex> decode(decodeLock);
    WaveHeader* buffer = run.pendingBuffer;
    const uint32_t length = outputBufferSize - run.pendingFree;
    run.pendingBuffer = nullptr;
    run.pendingFree = 0;
    if (run.seekRequested) return;
    SubmitBuffer(buffer, length);
}

DecodePass PlayerEngine::BeginDecodePass() {
    decodeLock.lock();
    if (!run.seekRequested) return DecodePass::kRun;
    if (playState == kPlaying) run.prebufferWait = 1;
    effects.ClearForSeek();
    crossfade.Clear();
    output.Reset();
    run.seekRequested = 0;
    run.pendingBuffer = nullptr;
    run.pendingFree = 0;
    const bool ok = Source().clearForSeek(*this, SourceState());
    decodeLock.unlock();
    return ok ? DecodePass::kSeeked : DecodePass::kFailed;
}

void PlayerEngine::PrepareCrossfade() {
    const int seconds = std::clamp(outputSettings.crossfadeSeconds, 0, 12);
    const uint32_t frames = openInput == &kStreamSource ? 0 : static_cast<uint32_t>(seconds * format.sampleRate);
    crossfade.Prepare(frames, OutputBits(), format.channels, outputBufferSize);
}

void PlayerEngine::PlayHeldTail() {
    while (crossfade.Holding() && !run.stopRequested && !run.seekRequested && EnsurePendingBuffer()) {
        std::lock_guard<std::mutex> decode(decodeLock);
        if (run.seekRequested) break;
        WaveHeader* buffer = run.pendingBuffer;
        const uint32_t length = crossfade.TakeHeld(PendingSpace(), PendingRoom());
        run.pendingBuffer = nullptr;
        run.pendingFree = 0;
        SubmitBuffer(buffer, length, true);
    }
    crossfade.Clear();
}

void PlayerEngine::SubmitBuffer(WaveHeader* buffer, uint32_t length, bool processed) {
    const int bits = OutputBits();
    const int channels = format.channels > 0 ? format.channels : 1;
    const uint32_t bytesPerSample = static_cast<uint32_t>(bits / 8);
    const uint32_t frameBytes = bytesPerSample * static_cast<uint32_t>(channels);
    const int rate = format.sampleRate;
    if (length > outputBufferSize) length = outputBufferSize;
    length -= frameBytes ? length % frameBytes : 0;

    if (openInput != &kStreamSource) {
        if (atTrackStart) {
            output.CancelFade();  // no fade at a track's first sample
            if (outputSettings.suppressZeroSamples) {
                uint32_t silent = AudioOutput::CountSilence(true, buffer->lpData, length, bits, channels);
                if (silent >= length) {
                    buffer->dwBufferLength = buffer->dwBytesRecorded = 0;
                    output.QueueBuffer(buffer);
                    run.startSample += length / frameBytes;
                    return;
                }
                if (silent > 0) {
                    std::memmove(buffer->lpData, buffer->lpData + silent, length - silent);
                    length -= silent;
                    run.startSample += silent / frameBytes;
                }
            }
            atTrackStart = 0;
        } else if (outputSettings.suppressZeroSamples) {
            if (run.endReached) {
                buffer->dwBufferLength = buffer->dwBytesRecorded = 0;
                output.QueueBuffer(buffer);
                return;
            }
            // Signed: tracks shorter than ten seconds are in their last ten seconds throughout.
            int64_t played = static_cast<int64_t>(run.startSample) + run.sentSamples;
            if (played >= static_cast<int64_t>(totalSamples) - 10LL * rate) {
                uint32_t silent = AudioOutput::CountSilence(false, buffer->lpData, length, bits, channels);
                if (silent > bytesPerSample * static_cast<uint32_t>(rate) * channels / 100) {
                    run.endReached = 1;
                    length -= silent;
                }
            }
        }
    }

    const int stopMs = stopPositionMs;
    if (stopMs >= 0 && openInput != &kStreamSource && frameBytes) {
        const int64_t stopAt = static_cast<int64_t>(stopMs) * rate / 1000;
        const int64_t at = static_cast<int64_t>(run.startSample) + run.sentSamples;
        if (at + length / frameBytes >= stopAt) {
            length = stopAt > at ? static_cast<uint32_t>(stopAt - at) * frameBytes : 0;
            run.endReached = 1;
        }
    }
    const uint32_t decoded = length;
    if (!processed) {
        replayGain.Apply(buffer->lpData, length, bits);
        // The track's last seconds wait for the next one's first; a track heard after a join
        // takes them in.
        if (crossfade.Mixing()) {
            crossfade.Mix(buffer->lpData, length);
        } else if (crossfade.Holding() ||
                   (crossfadeNext && crossfade.Enabled() && totalSamples > 0 && openInput != &kStreamSource)) {
            length = crossfade.Hold(buffer->lpData, length, uint64_t{run.startSample} + run.sentSamples, totalSamples);
        }
    }
    buffer->dwBufferLength = length;
    buffer->dwBytesRecorded = length;
    effects.Process(bits, channels, buffer->lpData, length);
    if (pcmTap) pcmTap->Take(buffer->lpData, length, bits, channels, rate);

    PostMessage(WM_ENGINE_PEAKS, static_cast<uintptr_t>(output.PeakLeft()), output.PeakRight());
    output.QueueBuffer(buffer);
    TryCommitHeard();
    // Frames of the track gone by (held ones included; given-back ones were counted before).
    if (frameBytes && !processed) run.sentSamples += decoded / frameBytes;

    if (run.prebufferWait && playState == kPlaying) {
        int64_t threshold = static_cast<int64_t>(outputSettings.bufferLenMs) * rate / 1000 *
                            outputSettings.prebufferPercent / 100;
        if (output.QueuedFrames() < threshold && output.QueuedCount() < output.RingCount()) return;
        ReleasePrebuffer();
        SetDecodePriority(outputSettings.threadPriority);
    }
}

bool PlayerEngine::ChangeFormat(const FormatRecord& next, uint32_t startFrame, uint32_t totalFrames) {
    SubmitPending();
    if (startFrame == kPositionGoesOn && format.sampleRate > 0) {
        const uint64_t ended = uint64_t{run.startSample} + run.sentSamples;
        startFrame = static_cast<uint32_t>(std::min<uint64_t>(ended * next.sampleRate / format.sampleRate, 0xFFFFFFFEu));
    }
    // The audio of the old format is heard to its end first (a pause holds it here).
    if (!WaitPlayedOut(false)) return false;
    // Stop holds engineLock while it waits for this thread: the wait gives up when asked to.
    if (!engineLock.LockUnless([this] { return run.seekRequested || run.stopRequested; })) return false;
    EngineGuard engine(engineLock, std::adopt_lock);
    if (run.seekRequested || run.stopRequested) return false;
    format = next;
    totalSamples = totalFrames;
    run.startSample = startFrame;
    run.playedBase = 0;
    run.sentSamples = 0;
    if (!output.OpenDevice(format.channels, format.sampleRate, OutputBits())) return false;
    outputBufferSize = output.BufferSize();
    output.CancelFade();  // the audio goes on: no fade-in
    {
        std::lock_guard<std::mutex> hold(holdLock);
        output.Start(true);
        run.prebufferWait = 1;
    }
    effects.Prepare(format.channels, format.sampleRate);
    PrepareCrossfade();
    return true;
}

bool PlayerEngine::WaitPlayedOut(bool holdWhilePaused) {
    for (;;) {
        ReleasePrebuffer();
        if (run.seekRequested || run.stopRequested) return false;
        const bool paused = playState == kPaused;
        if (output.AllPlayed() && !(holdWhilePaused && paused)) return true;
        TryCommitHeard();
        PostMessage(WM_ENGINE_PEAKS, static_cast<uintptr_t>(output.PeakLeft()), output.PeakRight());
        // Each buffer played wakes the wait; the audio still queued bounds it, as a device may
        // count its last frames as played after the last buffer came back.
        const int rate = std::max(1, format.sampleRate);
        const uint32_t left = static_cast<uint32_t>(std::max(0, output.QueuedFrames())) * 1000u / rate + 1;
        changed.Wait(paused ? kLongestWaitMs : std::min(left, kLongestWaitMs));
    }
}

void PlayerEngine::ReleasePrebuffer() {
    std::lock_guard<std::mutex> hold(holdLock);
    if (!run.prebufferWait || playState != kPlaying) return;
    output.Start(false);
    run.prebufferWait = 0;
}

std::wstring PlayerEngine::GetFailure() const {
    std::lock_guard<std::mutex> guard(failureLock);
    return failure;
}

void PlayerEngine::FailPlayback(const std::wstring& why) {
    if (run.stopRequested) {
        FinishPlayback(false, false);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(failureLock);
        failure = why;
    }
    FinishPlayback(false, true);
}

bool PlayerEngine::FinishPlayback(bool drain, bool failed) {
    if (drain) {
        SubmitPending();
        PlayHeldTail();
    }
    for (;;) {
        if (drain) {
            // A pause at the very end holds the run too: it ends once resumed and played out.
            if (!WaitPlayedOut(true) && run.seekRequested) return false;
            // Everything played: a join still to be heard is heard now.
            if (heardPending && engineLock.LockUnless([this] { return run.stopRequested != 0; })) {
                EngineGuard engine(engineLock, std::adopt_lock);
                if (!run.stopRequested) CommitHeard();
            }
        }
        // From here the run ends and Pause has no effect; one that came first holds it.
        std::lock_guard<std::mutex> hold(holdLock);
        if (!drain || run.stopRequested || playState != kPaused) {
            runEnding = 1;
            break;
        }
    }
    output.StopOutput();
    effects.Release();
    DestroySlotDecoder();
    if (!outputSettings.alwaysOpenDev || failed) output.CloseDevice();
    if (openInput == &kStreamSource) {
        streamReader->Close();
        streamState = kStreamIdle;
    }
    run.Reset();
    {
        // A seek that comes now moves the same decoder under this lock.
        std::lock_guard<std::mutex> decode(decodeLock);
        Source().rewind(*this, SourceState());
    }
    PostMessage(WM_ENGINE_PEAKS, 0, 0);
    if (playState != kStopped) SetPlayState(kStopped, failed ? 1 : 0);
    return true;
}

}  // namespace vl

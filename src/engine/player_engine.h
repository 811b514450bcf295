#pragma once
// The one object through which the user interface plays audio: it owns the inputs, the
// effects and the audio output, runs one decode thread per play run and reports through
// posted messages (WM_ENGINE_STATE, WM_ENGINE_PEAKS, WM_ENGINE_TITLE). The decode thread's reach
// the window through a relay's thread (it allocates nothing while it plays); what an operation
// posts has reached the window when it returns.
//
// Calling contract: the operations of the user interface may be called from any thread, also
// from several at once (the window, its timers, D-Bus callers); each returns in bounded time
// (Stop waits for the decode thread, which gives up on every wait when asked to stop).
// Operations on the source and the run are serialised by engineLock; the decode thread sleeps
// on one event (`changed`) that the output, the stream reader and every operation that asks
// something of the run set, and takes engineLock only through a wait that a stop or a seek
// calls off. The ones that only read
// (GetState, GetStreamState) read single values. GetPath returns a copy for the same reason.
// Effect and equalizer setters are safe against the running decode thread. The inputs reach the
// engine only through its InputPort (engine/input/input_port.h), which is private to the
// user interface.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/effects/crossfade.h"
#include "engine/effects/effect_chain.h"
#include "engine/effects/replay_gain.h"
#include "engine/input/file_reader.h"
#include "engine/input/input_port.h"
#include "engine/input/plugin_host.h"
#include "engine/input/source.h"
#include "engine/output/audio_output.h"
#include "engine/output/device_format.h"
#include "engine/types.h"
#include "platform/event.h"
#include "platform/interruptible_lock.h"
#include "platform/message_relay.h"
#include "platform/message_sink.h"
#include "platform/thread.h"

namespace vl {

class MpegDecoder;
class NetStreamReader;
struct EngineTestAccess;

struct MpegDecoderDeleter { void operator()(MpegDecoder* decoder) const; };

// What one play run shares between the operations and the decode thread, set back in one place
// when the run ends or is stopped.
struct RunState {
    std::atomic<uint32_t> startSample{0};  // the frame the run (or the next one) starts from
    std::atomic<uint32_t> sentSamples{0};
    // The output's played-frame count at which startSample was heard (0 but after a join).
    std::atomic<uint32_t> playedBase{0};
    std::atomic<int> endReached{0};
    std::atomic<int> seekRequested{0};
    std::atomic<int> prebufferWait{0};
    std::atomic<int> stopRequested{0};
    // The buffer the decode thread is filling and the bytes still free in it (decode thread).
    WaveHeader* pendingBuffer = nullptr;
    uint32_t pendingFree = 0;

    void Reset() {
        startSample = 0;
        sentSamples = 0;
        playedBase = 0;
        endReached = 0;
        seekRequested = 0;
        prebufferWait = 0;
        stopRequested = 0;
        pendingBuffer = nullptr;
        pendingFree = 0;
    }
};

// A track set aside from the engine's decode side: the one queued to follow, or the one still
// heard while the decode thread has gone on into the next. A track of the open source's input
// keeps its input's state here; one of another input keeps it in that input's place, and here
// the state the joined input had before.
struct SideTrack : NextTrack {
    const SourceOps* input = &kNoSource;       // the track's input
    const SourceOps* stateInput = &kNoSource;  // the input whose state NextTrack::state is
    std::wstring path;
    // Queued: its path as the system spells it, made here so that the join opens it without
    // allocating (a join and its undoing exchange path, not this).
    std::string nativePath;
    ReplayGainTags gain;  // its gain tags; the open file's are the ReplayGain stage's
    uint32_t startSample = 0;  // heard: its position when the join came
    uint32_t playedBase = 0;
    uint32_t boundary = 0;  // heard: the played-frame count at which the next is heard
};

// Sees the PCM the output is handed, after the effects, on the decode thread (a loudness measure).
class PcmTap {
public:
    virtual ~PcmTap() = default;
    virtual void Take(const uint8_t* data, uint32_t bytes, int bits, int channels, int sampleRate) = 0;
};

// Fills the gains of a file whose tags carry none (hasTrack and hasAlbum false) from what was
// measured of it; called by Open and QueueNext, on their threads.
using UntaggedGains = std::function<void(const std::wstring& path, ReplayGainTags& tags)>;

class PlayerEngine final : public InputPort {
public:
    PlayerEngine();
    ~PlayerEngine();
    PlayerEngine(const PlayerEngine&) = delete;
    PlayerEngine& operator=(const PlayerEngine&) = delete;

    // ---- operations of the user interface ----
    bool Open(const std::wstring& path);
    bool OpenStream(const std::wstring& url);
    void Close();
    bool Play();
    void Stop();
    // Stop after a short fade-out of what is heard (a skip while tracks crossfade, which never
    // overlaps the next track): blocks for about ms plus what the device holds. Stop when
    // nothing plays.
    void FadeOutAndStop(int ms);
    static constexpr int kSkipFadeMs = 150;
    void Pause();
    bool Seek(int ms);
    // Queues the file to play after the open one, without a gap: when both are of the same
    // rate, channels and depth, and either of one input that joins them or of two inputs (never
    // after a stream), the decode thread goes on into it at the end of the data
    // and WM_ENGINE_TRACK is posted when its first sample is heard; from then on the engine
    // reports it (path, position, length, tags) as the open source. False when it cannot
    // join (the run then ends as without it); an empty path clears the queue. While the decode
    // thread has gone on into the file queued before and it is not heard yet, that file asked
    // for again stands; another one (or none) takes the join back, as a seek to the position
    // heard does (the output starts again from there), so the file taken back is never heard.
    // Refused when the track heard has played to its end. With a crossfade in the
    // output settings and fade true (not the next track of an album played in order) the end
    // of the open track and the start of this one overlap.
    bool QueueNext(const std::wstring& next, bool fade = true);
    // Ends every run of a file once the output has been handed the audio up to ms of it, at
    // the decoded position (so also on the backends that do not keep time); -1: to the end.
    void SetStopPosition(int ms) { stopPositionMs = ms; }
    bool SeekForward(int ms);
    bool SeekBackward(int ms);
    int GetDuration();
    int GetPosition();
    int GetState() const { return playState; }
    void SetNotifyWindow(MessageSink* sink);
    void GetTrackInfo(TrackInfo& info);
    bool GetTagInfo(TagInfo& tags);
    bool ReadFileTags(const std::wstring& path, TagInfo& tags);
    void SetEqualizer(const EqualizerParams& params);
    void GetEqualizer(EqualizerParams& params) const { params = eq; }
    void SetEffect(int kind, const EffectParams& params) { effects.SetParams(kind, params); }
    void GetEffect(int kind, EffectParams& params) { effects.GetParams(kind, params); }
    void SetBassBoost(int level) { effects.SetBassBoost(level); }
    // ReplayGain of files (streams play without): the settings, and whether the playlist plays
    // the open file as part of an album in order (the auto mode's choice).
    void SetReplayGain(const ReplayGainSettings& settings) { replayGain.SetSettings(settings); }
    ReplayGainSettings GetReplayGain() const { return replayGain.Settings(); }
    void SetReplayGainAlbumInOrder(bool inOrder) { replayGain.SetAlbumInOrder(inOrder); }
    // Where the gains of untagged files come from (none: they play at the untagged gain).
    void SetUntaggedGains(UntaggedGains gains);
    // The open file's gain tags and the gain applied to it.
    ReplayGainTags GetReplayGainTags() const { return replayGain.Tags(); }
    ReplayGainChoice GetReplayGainChoice() const { return replayGain.Choice(); }
    int GetBassBoost() const { return effects.GetBassBoost(); }
    bool SetOutputSettings(const OutputSettings& settings);
    void GetOutputSettings(OutputSettings& settings) const { settings = outputSettings; }
    // The format the sound device is open at, and whether the samples reach it as decoded
    // (bit-perfect set, and no effect, gain, software volume or crossfade applies).
    DeviceFormat GetDeviceFormat();
    void SetPeakMeter(bool on) { output.SetPeakMeter(on); }
    bool GetPeakMeter() const { return output.GetPeakMeter(); }
    void ReleaseOutput();
    void GetBufferInfo(uint32_t& audioTotal, uint32_t& audioUsed, uint32_t& streamTotal, uint32_t& streamUsed);
    bool GetStreamInfo(std::wstring* name, std::wstring* genre, std::wstring* url);
    bool GetStreamTitle(std::wstring& out);
    bool SetStreamSettings(const StreamSettings& settings);
    void GetStreamSettings(StreamSettings& settings);
    // How long a stream may take before its run fails; set while stopped.
    void SetStreamLimits(const StreamLimits& limits);
    StreamLimits GetStreamLimits() const;
    int GetStreamState() const { return streamState; }
    int GetStreamBuffered();
    int GetPluginCount() const;
    const VlDecoderRecord* GetPlugin(int index) const;
    // The VL_CAP_* flags the plug-in announced when it loaded; 0 for an index out of range.
    uint32_t GetPluginCaps(int index) const;
    static void GetGenreName(int index, std::wstring& out);
    std::wstring GetPath();
    // The open source's input (kNoSource when nothing is open).
    const SourceOps& GetSource() const { return *openInput; }
    // Why the last run failed, for the user ("404 Not Found", "not an audio stream"); empty
    // when it did not fail or no reason is known. Set before WM_ENGINE_STATE(0, 1) is posted.
    std::wstring GetFailure() const;

    // The plug-in playing the open file (its short name) and the codec it names; false when no
    // plug-in plays the file. codec is empty when the plug-in does not say.
    bool DescribePluginFile(std::wstring& plugin, std::wstring& codec);

    // The sample frame the next run starts from (a seek's target as the input reached it).
    uint32_t GetStartSample() const { return run.startSample; }
    bool IsOutputOpen() const { return output.IsOpen(); }
    // For an engine that only decodes: a backend of its own ("null-fast") and a tap that sees
    // the PCM; both set while stopped.
    void UseOutputBackend(const std::string& name) { output.UseBackend(name); }
    void SetPcmTap(PcmTap* tap) { pcmTap = tap; }

private:
    friend struct EngineTestAccess;  // tests that plant a state (tests/support)

    // ---- the inputs' door (InputPort), for the open source's operations ----
    FormatRecord& Format() override { return format; }
    uint32_t TotalSamples() const override { return totalSamples; }
    int PositionMs() override { return GetPosition(); }
    void SetTotalSamples(uint32_t frames) override { totalSamples = frames; }
    FileReader& Reader() override { return fileReader; }
    const OutputSettings& Settings() const override { return outputSettings; }
    PluginList& Plugins() override { return plugins; }
    void SeekReached(uint32_t frame) override;
    bool StopRequested() const override { return run.stopRequested != 0; }
    bool SeekRequested() const override { return run.seekRequested != 0; }
    bool EndReached() const override { return run.endReached != 0; }
    void WaitForChange(uint32_t maxMs) override { changed.Wait(maxMs); }
    bool EnsurePendingBuffer() override;
    bool HasPendingBuffer() const override { return run.pendingBuffer != nullptr; }
    uint8_t* PendingSpace() const override;
    uint32_t PendingRoom() const override { return run.pendingBuffer ? run.pendingFree : 0; }
    uint32_t OutputBufferSize() const override { return outputBufferSize; }
    void CommitPending(uint32_t bytes, bool equalize) override;
    void SubmitPending() override;
    DecodePass BeginDecodePass() override;
    void EndDecodePass() override { decodeLock.unlock(); }
    MpegDecoder* SlotDecoder() override { return mpegDecoder.get(); }
    bool ResetSlotDecoder() override;
    bool JoinQueued() override;
    bool ChangeFormat(const FormatRecord& next, uint32_t startFrame, uint32_t totalFrames) override;
    NetStreamReader& StreamReader() override { return *streamReader; }
    void SetStreamState(int state) override { streamState = state; }
    int PlayState() const override { return playState; }
    void AnnouncePlayState(int state) override;
    void PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    bool StartOutput() override;
    bool FinishPlayback(bool drain, bool failed) override;
    void FailPlayback(const std::wstring& why) override;
    void ReleasePrebuffer() override;
    int QueuedBuffers() const override { return output.QueuedCount(); }
    void HoldForPrebuffer() override;

    void DecodeThread();
    // Wakes the decode thread's waits to look at the run again.
    void WakeDecodeThread();
    // Waits until the output has played what it was given; false when a stop or a seek came
    // first. With holdWhilePaused a pause holds the wait too.
    bool WaitPlayedOut(bool holdWhilePaused);
    void CloseSource();
    void StopLocked();
    // processed: the audio has had its gain already (held frames of a crossfade given back).
    void SubmitBuffer(WaveHeader* buffer, uint32_t length, bool processed = false);
    // The run ends without the track it was to fade into: what the crossfade held plays as it was.
    void PlayHeldTail();
    void PrepareCrossfade();
    void SetPlayState(int state, intptr_t failed);
    // Swaps the decode side (path, format, length, the input's state) with a side track.
    void SwapSide(SideTrack& side);
    // The file measured to follow the open one: by the open source's input, or else by the
    // first input that takes it, as Open would; null when none does or a stream is open.
    std::unique_ptr<SideTrack> PrepareSide(const std::wstring& next);
    // Goes on into the queued track; acrossInputs: also into one of another input (the decode
    // thread, between decode steps).
    bool JoinNext(bool acrossInputs);
    // Ends a heard join once the device has played past it (engineLock held).
    void CommitHeard();
    // Closes what the track heard before a join held open (engineLock held, not the decode thread).
    void CloseGoneTrack();
    // The decode thread's way to CommitHeard: never waits for engineLock.
    void TryCommitHeard();
    // Puts the decode side back on the track still heard; the next waits in the queue again.
    void UnwindJoin();
    // Undoes a join not heard yet by a seek to the position heard; false when there is none
    // to seek to (the track heard has played to its end).
    bool TakeBackJoin();
    // The heard side track, or null when the engine's own fields are what is heard.
    const SideTrack* Heard();
    void SetDecodePriority(int priority) { decodeThread.SetPriority(priority); }
    // The file's gain tags, or what was measured of it when it has none.
    ReplayGainTags GainTagsOf(const std::wstring& file);
    // The open source's row and its input's state.
    const SourceOps& Source() const;
    InputState& SourceState();
    // The state of an input's row; an empty one, never touched, for kNoSource.
    InputState& StateOf(const SourceOps& row) const;
    int OutputBits() const;
    bool CreateSlotDecoder();
    void DestroySlotDecoder();

    FileReader fileReader;
    std::unique_ptr<NetStreamReader> streamReader;
    // The decoder slot: the live MPEG decoder of a play run (null between runs) and the
    // slot's copy of the equalizer. slotMutex guards both: the user interface sets the
    // equalizer while the decode thread creates, resets and destroys the decoder.
    std::unique_ptr<MpegDecoder, MpegDecoderDeleter> mpegDecoder;
    EqualizerParams slotEq;
    std::mutex slotMutex;
    EffectChain effects;
    ReplayGain replayGain;
    AudioOutput output;
    // The window's messages: the decode thread posts them without allocating.
    MessageRelay relay{WM_ENGINE_PEAKS};
    std::wstring path;
    Thread decodeThread;
    std::atomic<uint32_t> totalSamples{0};
    RunState run;
    FormatRecord format;
    std::atomic<int> playState{kStopped};
    std::atomic<int> streamState{kStreamNone};
    EqualizerParams eq;
    uint32_t outputBufferSize = 0;  // the size of one output buffer
    std::atomic<int> atTrackStart{1};
    std::atomic<int> runEnding{0};  // the decode thread is past its last wait and ending
    mutable std::mutex failureLock;
    std::wstring failure;  // guarded by failureLock
    std::atomic<const SourceOps*> openInput{&kNoSource};
    // The track queued to follow, and the track still heard while the decode thread has gone
    // on into the next (both under engineLock).
    std::unique_ptr<SideTrack> queued;
    std::unique_ptr<SideTrack> heard;
    std::atomic<int> heardPending{0};  // heard is set (read without engineLock)
    // The track heard before a join, once the next is heard, until an operation of the user
    // interface closes it, and the input whose file it keeps open (null: its state holds it).
    std::unique_ptr<SideTrack> gone;
    const SourceOps* goneInput = nullptr;
    std::atomic<int> stopPositionMs{-1};
    OutputSettings outputSettings;
    // Keeps a seek out of the middle of a decode pass; taken inside engineLock.
    std::mutex decodeLock;
    // Re-entrant: the operations call one another (Close stops, Seek asks the length).
    InterruptibleLock engineLock;
    // Orders the decode thread's prebuffer test-and-release against Pause: taken inside
    // engineLock by Pause, alone by the decode thread, and never held while waiting.
    std::mutex holdLock;
    // The decode thread's one wake-up (auto-reset: it has one waiter).
    Event changed{false, false};
    // Each input's row and its own state (the WAV input state, the Ogg input handle, the MPEG
    // track, the stream's decoders and title, the plug-in in use), in the order of InputRows().
    struct Input {
        const SourceOps* row;
        std::unique_ptr<InputState> state;
    };
    std::vector<Input> inputs;
    PluginList plugins;
    PcmTap* pcmTap = nullptr;
    std::atomic<int> crossfadeNext{0};  // the queued track is faded into
    Crossfade crossfade;                // the decode thread's
    std::mutex untaggedLock;
    UntaggedGains untaggedGains;  // guarded by untaggedLock
};

// The same operations as free functions, for callers that hold the engine by pointer.
PlayerEngine* CreateEngine();
void DestroyEngine(PlayerEngine* engine);

}  // namespace vl

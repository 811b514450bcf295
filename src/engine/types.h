#pragma once
// Records the engine shares with the windows, the settings and the plug-ins.
#include <cstdint>
#include <string>

#include "versolune_plugin.h"

namespace vl {

using EqualizerParams = VlEqualizerParams;

// Descriptive tags, each text whole; several values of one field joined with "; " (first value
// first). year and track 0 when unknown.
struct TagInfo {
    std::wstring title, artist, album, comment, genre;
    int32_t year = 0;
    int32_t track = 0;
};

inline EqualizerParams DefaultEqualizer() {
    EqualizerParams p{};
    p.enable = 0;
    p.preamp = 31;
    for (int& b : p.band) b = 31;
    return p;
}

// enable, delay (ms), rate (%); kind 0 reverb, 1 echo, 2 surround, 3 3D chorus, 4 bass boost.
struct EffectParams {
    int32_t enable = 0;
    int32_t delay = 0;
    int32_t rate = 0;
};

// The bass boost's level travels as the rate of kind 4 (enable: level not zero).
enum EffectKind { kEffectReverb = 0, kEffectEcho = 1, kEffectSurround = 2, kEffectChorus3D = 3, kEffectBassBoost = 4 };
constexpr int kEffectKinds = 5;

struct OutputSettings {
    int32_t threadPriority = 2;
    int32_t bufferLenMs = 500;
    int32_t prebufferPercent = 10;
    int32_t scanCompletely = 0;
    int32_t fade = 0;
    int32_t suppressZeroSamples = 0;
    int32_t alwaysOpenDev = 0;
    // 1..12: the end of a track and the start of the one queued after it overlap this many seconds.
    int32_t crossfadeSeconds = 0;
    // Nothing of the player's own (the fade-in) touches the samples: when no effect, gain or
    // software volume applies either, they reach the device exactly as decoded.
    int32_t bitPerfect = 0;
};

// ReplayGain: which gain of the tags is applied, and the gains around it.
enum ReplayGainMode { kReplayGainOff = 0, kReplayGainTrack = 1, kReplayGainAlbum = 2, kReplayGainAuto = 3 };
struct ReplayGainSettings {
    int32_t mode = kReplayGainAuto;  // auto: album gain while the playlist plays an album in order
    int32_t preampDb = 0;            // -15..15, added to the tags' gain
    int32_t untaggedDb = 0;          // -15..15, the gain of files without ReplayGain tags
    int32_t preventClipping = 1;     // the gain is held so that the tag's peak stays below full scale
    int32_t useEncoderGain = 0;      // the radio gain LAME writes into an MP3's header, for files without tags
    int32_t measureUntagged = 1;     // files without tags are measured in the background and take that gain
};

// The gains a file's tags carry (engine/input/replay_gain_tags.h reads them).
struct ReplayGainTags {
    bool hasTrack = false;
    bool hasAlbum = false;
    double trackGain = 0;  // dB
    double trackPeak = 0;  // linear, 1.0 = full scale; 0 when unknown
    double albumGain = 0;
    double albumPeak = 0;
    // The radio gain LAME measured into the file's header: a guess made while encoding, taken
    // only when the settings ask for it.
    bool hasEncoder = false;
    double encoderGain = 0;
    double encoderPeak = 0;
};

struct TrackInfo {
    int32_t version = 0;
    int32_t layer = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t bitrate = 0;
    int32_t duration = 0;  // ms
};

// The open source's format: seven ints, the layout of an MPEG frame header's summary.
struct FormatRecord {
    int32_t version = 0;
    int32_t layer = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t bitrate = 0;
    int32_t frameLength = 0;
    int32_t samplesPerFrame = 0;
};
using MpegHeader = FormatRecord;

// What the windows show of a format record, with the length in ms.
inline TrackInfo TrackInfoOf(const FormatRecord& format, int32_t durationMs) {
    return TrackInfo{format.version, format.layer, format.channels, format.sampleRate, format.bitrate, durationMs};
}

enum PlayState { kStopped = 0, kPlaying = 1, kPaused = 2, kStarting = 3 };
enum StreamState { kStreamNone = 0, kStreamIdle = 1, kStreamConnecting = 2, kStreamBuffering = 3, kStreamReceiving = 4 };

// The stream reader's options; sizes in blocks of 2048 bytes.
struct StreamSettings {
    int32_t bufferBlocks = 32;
    int32_t prebufferBlocks = 16;
    int32_t useProxy = 0;
    std::wstring proxy;  // "host:port"
    std::wstring userAgent;
};

// How long a stream may take before the run gives up on it. The defaults are the player's;
// tests give shorter ones.
struct StreamLimits {
    // From the accepted answer until the prebuffer is full, however the bytes trickle in.
    uint32_t prebufferMs = 30000;
    // Until the server accepts the connection.
    uint32_t connectMs = 15000;
    // The whole answer head (or a playlist's body), however it trickles in.
    uint32_t headMs = 15000;
    // A connection that sends no byte for this long has stalled.
    uint32_t stallMs = 5000;
    // Pauses between the tries of a live stream's reconnect; the last one repeats. The
    // reconnect gives up once it has failed for retryGiveUpMs.
    uint32_t retryPausesMs[4] = {1000, 2000, 4000, 8000};
    uint32_t retryGiveUpMs = 30000;
};

}  // namespace vl

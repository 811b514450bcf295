#pragma once
// The wave-out device: headers are queued in order and handed back one by one through a
// completion callback on the backend's own thread.
//
// Backends (chosen by SetAudioBackend, else VERSOLUNE_AUDIO, else the output chosen in the
// options, else "auto"):
//   pulse[:SINK]    the desktop's sound server (PulseAudio or PipeWire): its default device,
//                   followed when it changes, or the named sink (the default one, with a line
//                   on stderr, when that sink is gone)
//   alsa[:DEVICE]   the sound card (default device "default")
//   null            paced in real time, no sound
//   null-fast       no pacing: every header is played as soon as it is queued
//   wav:PATH        paced in real time, writes what would be heard to a WAV file
//   wav-fast:PATH   the same without pacing (tests, benchmarks)
//   null@MS, wav@MS:PATH  paced, and heard MS milliseconds after the device takes the sound
//                   (the latency of a headset or a sound server); the position counts what
//                   has been heard
//   auto            pulse when a sound server answers, else alsa when a device opens, else
//                   null with one line on stderr
//
// A wav file is written in place; its header sizes are brought up to date whenever the queue
// runs dry and at Close. Each Open starts a new file, except that reopening a path this
// process wrote last with the same format appends to it (the player closes and reopens the
// device between tracks). Only one open device may write a path at a time.
//
// Volume is applied in software to what is heard (ALSA data, WAV contents); the caller's
// buffers are never changed.
#include <cstdint>
#include <memory>
#include <string>

#include "versolune_plugin.h"

namespace vl {

using WaveHeader = VlWaveHeader;

constexpr unsigned WOM_OPEN = 955;
constexpr unsigned WOM_CLOSE = 956;
constexpr unsigned WOM_DONE = 957;

constexpr uint32_t WHDR_DONE = 0x01;
constexpr uint32_t WHDR_PREPARED = 0x02;
constexpr uint32_t WHDR_INQUEUE = 0x10;

constexpr int MMSYSERR_NOERROR = 0;
constexpr int MMSYSERR_ERROR = 1;
constexpr int MMSYSERR_ALLOCATED = 4;
constexpr int MMSYSERR_INVALHANDLE = 5;  // the device was closed
constexpr int MMSYSERR_NODRIVER = 6;
constexpr int MMSYSERR_NOMEM = 7;
constexpr int MMSYSERR_INVALPARAM = 11;
constexpr int WAVERR_BADFORMAT = 32;

struct WaveFormat {
    int channels = 2;
    int sampleRate = 44100;
    int bitsPerSample = 16;  // 8 (unsigned), 16, 24 or 32 (signed, little-endian)
    int BlockAlign() const { return channels * bitsPerSample / 8; }
};

class WaveOut;
// Called with WOM_DONE for every written header once it has been played (or returned by
// Reset/Close), never on the thread that called Write/Reset/Close.
using WaveOutCallback = void (*)(WaveOut* device, unsigned message, uintptr_t instance, WaveHeader* header);

class WaveOut {
public:
    virtual ~WaveOut() = default;

    // Number of devices of the chosen backend: 0 only when it cannot run.
    static unsigned GetNumDevs();
    // Opens the chosen backend (or the one named, for a device of its own such as a loudness
    // measure's "null-fast"); MMSYSERR_NOERROR and a device on success.
    static int Open(std::unique_ptr<WaveOut>& device, const WaveFormat& format,
                    WaveOutCallback callback, uintptr_t instance, const std::string& backend = {});

    virtual int Write(WaveHeader* header) = 0;  // queue dwBufferLength bytes of lpData
    // Position holds and queued headers wait; a chunk played before it has been counted and
    // its header returned when Pause returns.
    virtual int Pause() = 0;
    virtual int Restart() = 0;
    // Returns every queued header through the callback (all of those callbacks have run when
    // Reset returns) and restarts the position at 0. A paused device stays paused.
    virtual int Reset() = 0;
    // Frames actually played since open or the last Reset.
    virtual uint64_t GetPosition() = 0;
    // Frames until a change of the software volume made now is wholly heard: what the device
    // holds with the volume already applied, and the chunk the change spreads over.
    virtual uint64_t VolumeLagFrames() { return 0; }
    // False for devices that play as fast as they are fed (the fast backends): nothing is
    // gained by feeding them silence.
    virtual bool RealTime() const { return true; }
    // The format the device was opened at: the format's width and rate, or the nearest ones it
    // takes (the samples are brought to them on their way: resampled, dithered when narrower).
    virtual WaveFormat OpenedFormat() const = 0;
    // Resets, then releases the device; no callback runs after Close returns. Must not be
    // called from the callback (MMSYSERR_ERROR). Later calls return MMSYSERR_INVALHANDLE.
    virtual int Close() = 0;
};

// Software volume of every device, as waveOutSetVolume packs it: low word left, high word
// right, 0..0xFFFF each. 0xFFFF leaves the sound as it is, any other value n scales it by
// n/65536 (0x8000 halves it); channels after the first two take the mean of both words.
void SetWaveVolume(uint32_t volume);
uint32_t GetWaveVolume();

// Overrides VERSOLUNE_AUDIO for devices opened afterwards; an empty name removes the override.
void SetAudioBackend(const std::string& name);
std::string GetAudioBackend();
// The output the user chose in the options ("auto", "pulse[:SINK]" or "alsa[:DEVICE]"), used
// when neither SetAudioBackend nor VERSOLUNE_AUDIO names one. Unlike a backend named there, a
// chosen ALSA device that does not open falls back to ALSA's default with a line on stderr.
void SetPreferredAudioOutput(const std::string& name);
std::string GetPreferredAudioOutput();

}  // namespace vl

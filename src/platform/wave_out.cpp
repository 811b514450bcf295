#include "platform/wave_out.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/files.h"
#include "platform/start_trace.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "platform/audio_devices.h"
#include "platform/wave_out_driver.h"

namespace vl {

namespace {

std::atomic<uint32_t> g_volume{0xFFFFFFFFu};
std::mutex g_backendMutex;
std::string g_backendOverride;
bool g_backendOverridden = false;
std::string g_preferredOutput;

// The backend to open, and whether it is the user's choice from the options.
std::string ChosenBackend(bool* preferred) {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    *preferred = false;
    if (g_backendOverridden) return g_backendOverride;
    const char* env = std::getenv("VERSOLUNE_AUDIO");
    if (env && *env) return env;
    if (g_preferredOutput.empty()) return "auto";
    *preferred = true;
    return g_preferredOutput;
}

struct BackendChoice {
    enum Kind { kInvalid, kAuto, kPulse, kAlsa, kNull, kWav } kind = kInvalid;
    bool fast = false;
    int latencyMs = 0;  // the paced devices: heard this long after they take the sound
    std::string arg;    // sink, ALSA device or WAV path
};

BackendChoice ParseBackend(const std::string& name) {
    BackendChoice b;
    auto after = [&](const char* prefix, std::string& rest) {
        size_t n = std::char_traits<char>::length(prefix);
        if (name.compare(0, n, prefix) != 0) return false;
        rest = name.substr(n);
        return true;
    };
    // "null@MS", "wav@MS:PATH": heard MS milliseconds after the device takes the sound, as
    // through a Bluetooth headset or a sound server's buffer.
    auto late = [&](const char* prefix, std::string& rest) {
        if (!after(prefix, rest)) return false;
        size_t digits = 0;
        while (digits < rest.size() && digits < 6 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        if (digits == 0) return false;
        b.latencyMs = std::stoi(rest.substr(0, digits));
        rest.erase(0, digits);
        return true;
    };
    std::string rest;
    if (late("null@", rest) && rest.empty()) {
        b.kind = BackendChoice::kNull;
    } else if (late("wav@", rest) && rest.size() > 1 && rest[0] == ':') {
        b.kind = BackendChoice::kWav;
        b.arg = rest.substr(1);
    } else if (name.empty() || name == "auto") {
        b.kind = BackendChoice::kAuto;
    } else if (name == "pulse" || (after("pulse:", rest) && !rest.empty())) {
        b.kind = BackendChoice::kPulse;
        b.arg = name == "pulse" ? "" : rest;
    } else if (name == "alsa") {
        b.kind = BackendChoice::kAlsa;
        b.arg = "default";
    } else if (after("alsa:", rest) && !rest.empty()) {
        b.kind = BackendChoice::kAlsa;
        b.arg = rest;
    } else if (name == "null" || name == "null-fast") {
        b.kind = BackendChoice::kNull;
        b.fast = name == "null-fast";
    } else if ((after("wav:", rest) || after("wav-fast:", rest)) && !rest.empty()) {
        b.kind = BackendChoice::kWav;
        b.fast = name.compare(0, 9, "wav-fast:") == 0;
        b.arg = rest;
    }
    return b;
}

bool WavFolderExists(const std::string& path) {
    std::wstring wide = Utf8ToWide(path);
    std::wstring dir = wide.find(L'/') == std::wstring::npos ? L"." : DirName(wide);
    if (dir.empty()) dir = L"/";
    return IsDirectory(dir) && !IsDirectory(wide);
}

bool FormatSupported(const WaveFormat& f) {
    return f.channels >= 1 && f.channels <= 8 && f.sampleRate >= 1 && f.sampleRate <= 1536000 &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 ||
            f.bitsPerSample == 32);
}

// Gain of one channel: mono and the left front take the low word, the right front the high
// word, any further channel the mean of both.
uint32_t ChannelGain(uint32_t volume, int channel, int channels) {
    uint32_t left = volume & 0xFFFF, right = volume >> 16;
    if (channels == 1 || channel == 0) return left;
    if (channel == 1) return right;
    return (left + right) / 2;
}

inline int64_t Scale(int64_t sample, uint32_t gain) {
    // 0xFFFF is unity; below it the gain is gain/65536 (0x8000 halves exactly).
    return gain >= 0xFFFF ? sample : (sample * static_cast<int64_t>(gain)) >> 16;
}

// The queue and driver thread shared by every backend.
class QueuedWaveOut : public WaveOut {
public:
    QueuedWaveOut(std::unique_ptr<WaveDriver> driver, const WaveFormat& format, WaveOutCallback callback,
                  uintptr_t instance)
        : driver_(std::move(driver)), format_(format), callback_(callback), instance_(instance),
          align_(static_cast<uint32_t>(format.BlockAlign())) {}
    ~QueuedWaveOut() override { Close(); }

    bool Start() {
        chunkFrames_ = driver_->ChunkFrames();
        if (chunkFrames_ == 0) chunkFrames_ = 1;
        try {
            scratch_.assign(static_cast<size_t>(chunkFrames_) * align_, 0);
        } catch (...) {
            return false;
        }
        if (!thread_.Start([this] { DriverLoop(); })) return false;
        thread_.SetPriority(THREAD_PRIORITY_TIME_CRITICAL);
        return true;
    }

    int Write(WaveHeader* header) override {
        if (!header || (!header->lpData && header->dwBufferLength > 0)) return MMSYSERR_INVALPARAM;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closed_) return MMSYSERR_INVALHANDLE;
            if (header->dwFlags & WHDR_INQUEUE) return MMSYSERR_INVALPARAM;
            header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
            header->lpNext = nullptr;
            if (tail_) tail_->lpNext = header;
            else head_ = header;
            tail_ = header;
        }
        // Woken after the unlock: a driver thread woken under the lock would only block on it.
        wake_.notify_one();
        return MMSYSERR_NOERROR;
    }

    int Pause() override { return SetPaused(true); }
    int Restart() override { return SetPaused(false); }

    int Reset() override {
        auto control = Control();
        if (closed_) return MMSYSERR_INVALHANDLE;
        ResetQueue();
        return MMSYSERR_NOERROR;
    }

    uint64_t GetPosition() override { return closed_ ? 0 : driver_->Position(); }

    uint64_t VolumeLagFrames() override {
        if (closed_) return 0;
        uint64_t handed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            handed = handed_ + inPlay_;
        }
        const uint64_t heard = driver_->Position();
        return (handed > heard ? handed - heard : 0) + chunkFrames_;
    }

    bool RealTime() const override { return driver_->RealTime(); }

    WaveFormat OpenedFormat() const override { return driver_->OpenedFormat(format_); }

    int Close() override {
        // The driver thread cannot wait for itself: a callback must not close its device.
        if (thread_.IsCurrent()) return MMSYSERR_ERROR;
        std::lock_guard<std::mutex> control(controlMutex_);
        if (closed_) return MMSYSERR_NOERROR;
        ResetQueue();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
            closed_ = true;
            wake_.notify_all();
        }
        thread_.Join();
        driver_->Close();
        return MMSYSERR_NOERROR;
    }

private:
    // Callers are served one at a time; the driver thread (a callback) never waits here, so a
    // caller blocked in Reset cannot wedge a callback that pauses or resets.
    std::unique_lock<std::mutex> Control() {
        return thread_.IsCurrent() ? std::unique_lock<std::mutex>() : std::unique_lock<std::mutex>(controlMutex_);
    }

    int SetPaused(bool hold) {
        auto control = Control();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closed_) return MMSYSERR_INVALHANDLE;
            if (paused_ == hold) return MMSYSERR_NOERROR;
            paused_ = hold;
            if (!hold) idleTold_ = false;  // buffered data may wait for a start
            wake_.notify_all();
        }
        uint32_t dropped = driver_->Pause(hold);
        std::unique_lock<std::mutex> lock(mutex_);
        if (dropped) {
            rewindFrames_ += dropped;
            handed_ -= std::min<uint64_t>(handed_, dropped);
        }
        // A chunk the driver took before the pause is accounted (and its header returned)
        // before Pause returns: the position holds from here.
        if (hold && !thread_.IsCurrent()) served_.wait(lock, [&] { return !playing_ || threadGone_; });
        return MMSYSERR_NOERROR;
    }

    // Hands every queued header to the driver thread for return and waits until their
    // callbacks have run. Our own lock is free while waiting, so a callback that blocks on
    // the caller's locks for a moment cannot wedge us.
    void ResetQueue() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (head_) {
            if (returnTail_) returnTail_->lpNext = head_;
            else returnHead_ = head_;
            returnTail_ = tail_;
        }
        head_ = tail_ = nullptr;
        offset_ = 0;
        rewindFrames_ = 0;
        uint64_t seq = ++resetSeq_;
        wake_.notify_all();
        driver_->Interrupt();
        if (thread_.IsCurrent()) {
            // Called from a callback: return them here, on the driver thread.
            ServeReset(lock);
            return;
        }
        served_.wait(lock, [&] { return servedSeq_ >= seq || threadGone_; });
    }

    // Driver thread, lock held: out of the driver's Play and the callback of what it played.
    void EndPlaying() {
        playing_ = false;
        served_.notify_all();
    }

    // Driver thread, lock held on entry and exit.
    void ServeReset(std::unique_lock<std::mutex>& lock) {
        uint64_t seq = resetSeq_;
        WaveHeader* list = returnHead_;
        returnHead_ = returnTail_ = nullptr;
        lock.unlock();
        driver_->Reset();
        while (list) {
            WaveHeader* next = list->lpNext;
            Return(list);
            list = next;
        }
        lock.lock();
        handed_ = 0;
        if (servedSeq_ < seq) servedSeq_ = seq;
        served_.notify_all();
    }

    void Return(WaveHeader* header) {
        header->lpNext = nullptr;
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        if (callback_) callback_(this, WOM_DONE, instance_, header);
    }

    // A change of volume moves across the chunk from the gain the last frame handed over had,
    // so that a fade in steps is heard as a slope, however large the chunks the device takes.
    const uint8_t* ApplyVolume(const uint8_t* src, uint32_t frames) {
        uint32_t volume = g_volume.load(std::memory_order_relaxed);
        const int channels = format_.channels;
        bool steady = true;
        for (int c = 0; c < channels; ++c) {
            rampTo_[c] = ChannelGain(volume, c, channels);
            if (!gainsKnown_) lastGains_[c] = rampTo_[c];
            steady = steady && lastGains_[c] == rampTo_[c];
        }
        gainsKnown_ = true;
        rampFrames_ = steady ? 0 : frames;
        if (volume == 0xFFFFFFFFu && steady) return src;
        const int bytes = format_.bitsPerSample / 8;
        uint8_t* dst = scratch_.data();
        for (uint32_t f = 0; f < frames; ++f) {
            for (int c = 0; c < channels; ++c, src += bytes, dst += bytes) {
                uint32_t g = steady ? rampTo_[c] : GainAt(c, f + 1);
                switch (bytes) {
                case 1:
                    dst[0] = static_cast<uint8_t>(Scale(static_cast<int64_t>(src[0]) - 128, g) + 128);
                    break;
                case 2: {
                    int16_t s = static_cast<int16_t>(src[0] | (src[1] << 8));
                    int64_t v = Scale(s, g);
                    dst[0] = static_cast<uint8_t>(v);
                    dst[1] = static_cast<uint8_t>(v >> 8);
                    break;
                }
                case 3: {
                    int32_t s = static_cast<int32_t>((uint32_t(src[0]) << 8) | (uint32_t(src[1]) << 16) |
                                                     (uint32_t(src[2]) << 24)) >> 8;
                    int64_t v = Scale(s, g);
                    dst[0] = static_cast<uint8_t>(v);
                    dst[1] = static_cast<uint8_t>(v >> 8);
                    dst[2] = static_cast<uint8_t>(v >> 16);
                    break;
                }
                default: {
                    int32_t s = static_cast<int32_t>(uint32_t(src[0]) | (uint32_t(src[1]) << 8) |
                                                     (uint32_t(src[2]) << 16) | (uint32_t(src[3]) << 24));
                    int64_t v = Scale(s, g);
                    for (int i = 0; i < 4; ++i) dst[i] = static_cast<uint8_t>(v >> (8 * i));
                    break;
                }
                }
            }
        }
        return scratch_.data();
    }

    // The gain of channel c after `frames` frames of the ramp ApplyVolume last laid.
    uint32_t GainAt(int c, uint32_t frames) const {
        return static_cast<uint32_t>(lastGains_[c] +
                                     (static_cast<int64_t>(rampTo_[c]) - lastGains_[c]) * frames / rampFrames_);
    }

    // The driver took `took` frames of the chunk: the next one goes on from the gain they ended at.
    void GainsHandedOver(uint32_t took) {
        for (int c = 0; c < format_.channels; ++c)
            lastGains_[c] = rampFrames_ == 0 ? rampTo_[c] : GainAt(c, std::min(took, rampFrames_));
    }

    void DriverLoop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (servedSeq_ < resetSeq_) {
                ServeReset(lock);
                continue;
            }
            if (quit_) break;
            if (paused_ || !head_) {
                if (!paused_ && !idleTold_) {
                    idleTold_ = true;
                    lock.unlock();
                    driver_->Idle();
                    lock.lock();
                    continue;
                }
                wake_.wait(lock);
                continue;
            }
            idleTold_ = false;
            WaveHeader* header = head_;
            uint32_t frames = (header->dwBufferLength - offset_) / align_;
            if (frames > 0) {
                const uint8_t* src = header->lpData + offset_;
                uint64_t seq = resetSeq_;
                if (frames > chunkFrames_) frames = chunkFrames_;
                playing_ = true;
                inPlay_ = frames;
                lock.unlock();
                TraceStartMoment("first-sound");
                uint32_t took = driver_->Play(ApplyVolume(src, frames), frames);
                GainsHandedOver(took);
                lock.lock();
                inPlay_ = 0;
                if (seq != resetSeq_ || head_ != header) {  // returned by a Reset meanwhile
                    EndPlaying();
                    continue;
                }
                handed_ += took;
                offset_ += took * align_;
                if (rewindFrames_) {
                    uint32_t back = rewindFrames_ * align_;
                    offset_ = back > offset_ ? 0 : offset_ - back;
                    rewindFrames_ = 0;
                }
                if ((header->dwBufferLength - offset_) / align_ > 0) {
                    EndPlaying();
                    continue;
                }
            }
            head_ = header->lpNext;
            if (!head_) tail_ = nullptr;
            offset_ = 0;
            playing_ = true;
            lock.unlock();
            Return(header);
            lock.lock();
            EndPlaying();
        }
        threadGone_ = true;
        served_.notify_all();
    }

    std::unique_ptr<WaveDriver> driver_;
    const WaveFormat format_;
    const WaveOutCallback callback_;
    const uintptr_t instance_;
    const uint32_t align_;
    uint32_t chunkFrames_ = 1;
    std::vector<uint8_t> scratch_;  // volume-scaled copy of the chunk being played
    uint32_t lastGains_[8] = {};  // each channel's gain at the last frame the driver took
    uint32_t rampTo_[8] = {};     // and the gain the chunk being played moves to
    uint32_t rampFrames_ = 0;     // over so many frames; 0: it holds its gain
    bool gainsKnown_ = false;
    Thread thread_;

    std::mutex controlMutex_;  // orders Pause/Restart/Reset/Close among callers
    std::mutex mutex_;         // guards everything below; never held during a callback
    std::condition_variable wake_, served_;
    WaveHeader* head_ = nullptr;  // queued, linked through lpNext
    WaveHeader* tail_ = nullptr;
    WaveHeader* returnHead_ = nullptr;  // taken off the queue by Reset, not yet returned
    WaveHeader* returnTail_ = nullptr;
    uint32_t offset_ = 0;  // bytes of head_ already played
    uint32_t rewindFrames_ = 0;
    uint64_t handed_ = 0;   // frames the driver took since the last reset
    uint32_t inPlay_ = 0;   // frames scaled and in the driver's hands now
    uint64_t resetSeq_ = 0, servedSeq_ = 0;
    bool paused_ = false;
    bool playing_ = false;  // the driver thread is in Play or returning what it played
    bool idleTold_ = true;  // the driver heard that the queue ran dry
    bool quit_ = false;
    std::atomic<bool> closed_{false};
    bool threadGone_ = false;
};

}  // namespace

unsigned WaveOut::GetNumDevs() {
    bool preferred = false;
    BackendChoice b = ParseBackend(ChosenBackend(&preferred));
    switch (b.kind) {
    case BackendChoice::kAuto:
    case BackendChoice::kNull:
        return 1;
    case BackendChoice::kPulse:
        return preferred || SoundServerAnswers() ? 1 : 0;
    case BackendChoice::kAlsa:
        return preferred || AlsaDeviceExists(b.arg) ? 1 : 0;
    case BackendChoice::kWav:
        return WavFolderExists(b.arg) ? 1 : 0;
    default:
        return 0;
    }
}

int WaveOut::Open(std::unique_ptr<WaveOut>& device, const WaveFormat& format, WaveOutCallback callback,
                  uintptr_t instance, const std::string& backend) {
    device.reset();
    if (!FormatSupported(format)) return WAVERR_BADFORMAT;
    bool preferred = false;
    BackendChoice b = ParseBackend(backend.empty() ? ChosenBackend(&preferred) : backend);
    std::unique_ptr<WaveDriver> driver;
    int rc = MMSYSERR_NODRIVER;
    // "auto" and a choice from the options end on ALSA's default device, then silence, rather
    // than on no device at all.
    const bool fallBack = b.kind == BackendChoice::kAuto || preferred;
    switch (b.kind) {
    case BackendChoice::kAuto:
    case BackendChoice::kPulse:
        driver = CreatePulseDriver(b.arg);
        rc = driver->Open(format);
        if (rc == MMSYSERR_NOERROR || !fallBack) break;
        if (b.kind == BackendChoice::kPulse)
            std::fprintf(stderr, "versolune: the sound server does not answer, playing through ALSA\n");
        [[fallthrough]];
    case BackendChoice::kAlsa:
        driver = CreateAlsaDriver(b.kind == BackendChoice::kAlsa ? b.arg : "default");
        rc = driver->Open(format);
        if (rc != MMSYSERR_NOERROR && preferred && b.kind == BackendChoice::kAlsa && b.arg != "default") {
            std::fprintf(stderr, "versolune: the sound device %s is gone, playing on the default one\n", b.arg.c_str());
            driver = CreateAlsaDriver("default");
            rc = driver->Open(format);
        }
        if (rc != MMSYSERR_NOERROR && fallBack) {
            static std::once_flag told;
            std::call_once(told, [] { std::fprintf(stderr, "versolune: no sound device, playing silently\n"); });
            driver = CreateVirtualDriver(false, "");
            rc = driver->Open(format);
        }
        break;
    case BackendChoice::kNull:
        driver = CreateVirtualDriver(b.fast, "", b.latencyMs);
        rc = driver->Open(format);
        break;
    case BackendChoice::kWav:
        if (!WavFolderExists(b.arg)) return MMSYSERR_NODRIVER;
        driver = CreateVirtualDriver(b.fast, b.arg, b.latencyMs);
        rc = driver->Open(format);
        break;
    default:
        return MMSYSERR_NODRIVER;
    }
    if (rc != MMSYSERR_NOERROR) return rc;
    auto out = std::make_unique<QueuedWaveOut>(std::move(driver), format, callback, instance);
    if (!out->Start()) return MMSYSERR_NOMEM;
    device = std::move(out);
    return MMSYSERR_NOERROR;
}

void SetWaveVolume(uint32_t volume) { g_volume.store(volume); }
uint32_t GetWaveVolume() { return g_volume.load(); }

void SetAudioBackend(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_backendOverride = name;
    g_backendOverridden = !name.empty();
}

std::string GetAudioBackend() {
    bool preferred = false;
    return ChosenBackend(&preferred);
}

void SetPreferredAudioOutput(const std::string& name) {
    // Only a real device may be chosen there; anything else (an edited setting) is "auto".
    BackendChoice::Kind kind = ParseBackend(name).kind;
    bool device = kind == BackendChoice::kPulse || kind == BackendChoice::kAlsa;
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_preferredOutput = device ? name : std::string();
}

std::string GetPreferredAudioOutput() {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    return g_preferredOutput.empty() ? std::string("auto") : g_preferredOutput;
}

}  // namespace vl

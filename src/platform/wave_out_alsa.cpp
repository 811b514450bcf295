// The sound card through ALSA. The PCM is opened non-blocking so that the driver thread
// never sits inside ALSA while holding the lock that position queries need.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <vector>

#include "platform/audio_devices.h"
#include "platform/rate_converter.h"
#include "platform/sample_width.h"
#include "platform/wave_out_driver.h"

namespace vl {

namespace {

constexpr unsigned kBufferUs = 100000;  // about 100 ms in the device
constexpr unsigned kPeriodUs = 25000;
constexpr int kWaitMs = 25;             // longest wait for room inside Play

// Keeps ALSA's own error printing off stderr; we report what matters ourselves.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaErrors() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsa); });
}

class AlsaDriver : public WaveDriver {
public:
    explicit AlsaDriver(std::string device) : device_(std::move(device)) {}
    ~AlsaDriver() override { Close(); }

    int Open(const WaveFormat& format) override {
        SilenceAlsaErrors();
        int err = snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (err < 0) {
            pcm_ = nullptr;
            return err == -EBUSY ? MMSYSERR_ALLOCATED : MMSYSERR_NODRIVER;
        }
        int rc = Configure(format);
        if (rc != MMSYSERR_NOERROR) {
            snd_pcm_close(pcm_);
            pcm_ = nullptr;
        }
        return rc;
    }

    uint32_t ChunkFrames() const override { return static_cast<uint32_t>(period_); }

    WaveFormat OpenedFormat(const WaveFormat& format) const override {
        return WaveFormat{format.channels, static_cast<int>(deviceRate_), deviceBits_};
    }

    uint32_t Play(const uint8_t* data, uint32_t frames) override {
        snd_pcm_t* pcm;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (held_) return 0;
            if (failed_ || !pcm_) return Swallow(frames);
            pcm = pcm_;
        }
        // Wait for room outside the lock; a pause or an xrun ends the wait early.
        snd_pcm_wait(pcm, kWaitMs);
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_) return 0;
        if (resampling_) return PlayResampled(data, frames);
        if (deviceBits_ != sourceBits_) {
            // A device that takes another width: the samples brought to it (ChunkFrames at most).
            frames = std::min<uint32_t>(frames, static_cast<uint32_t>(converted_.size() / (channels_ * deviceBits_ / 8)));
            width_.Convert(data, sourceBits_, converted_.data(), deviceBits_, static_cast<size_t>(frames) * channels_);
            data = converted_.data();
        }
        const long n = Write(data, frames);
        if (n > 0) written_ += static_cast<uint64_t>(n);
        return failed_ ? Swallow(frames) : static_cast<uint32_t>(std::max(0L, n));
    }

    void Idle() override {
        // Data below the start threshold would never start by itself.
        std::lock_guard<std::mutex> lock(mutex_);
        if (pcm_ && !failed_ && !held_ && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && written_ > 0)
            snd_pcm_start(pcm_);
    }

    void Reset() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pcm_ && !failed_) {
            snd_pcm_drop(pcm_);
            snd_pcm_prepare(pcm_);
        }
        written_ = 0;
        lastPosition_ = 0;
        DropResampled();
    }

    uint32_t Pause(bool hold) override {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = hold;
        if (!pcm_ || failed_) return 0;
        snd_pcm_state_t state = snd_pcm_state(pcm_);
        if (hold) {
            if (state != SND_PCM_STATE_RUNNING) return 0;
            if (canPause_ && snd_pcm_pause(pcm_, 1) == 0) return 0;
            // No pause in this device: drop what it holds and play it again later.
            const uint64_t unplayed = Unplayed();
            snd_pcm_drop(pcm_);
            snd_pcm_prepare(pcm_);
            DropResampled();
            written_ -= unplayed;
            return static_cast<uint32_t>(unplayed);
        }
        if (state == SND_PCM_STATE_PAUSED) snd_pcm_pause(pcm_, 0);
        return 0;
    }

    uint64_t Position() override {
        std::lock_guard<std::mutex> lock(mutex_);
        uint64_t position = written_;
        if (pcm_ && !failed_) position -= Unplayed();
        position = std::max(position, std::min(lastPosition_, written_));
        lastPosition_ = position;
        return position;
    }

    void Close() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pcm_) return;
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

private:
    // A failed device keeps the queue moving as if it played.
    uint32_t Swallow(uint32_t frames) {
        written_ += frames;
        return frames;
    }

    // Frames at the device's width and rate into ALSA: how many it took, 0 when it has no room,
    // -1 when it failed for good (then failed_ is set and the rest is swallowed).
    long Write(const void* data, uint32_t frames) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, frames);
            if (n >= 0) return static_cast<long>(n);
            if (n == -EAGAIN) return 0;
            if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) {
                std::fprintf(stderr, "versolune: sound device failed (%s), playing silently\n", snd_strerror(static_cast<int>(n)));
                failed_ = true;
                return -1;
            }
        }
        return 0;
    }

    // Source frames taken but not heard yet: the device's delay and, when resampling, what waits
    // to go to it, counted back at the source's rate. An xrun means everything has been heard.
    uint64_t Unplayed() {
        snd_pcm_sframes_t delay = 0;
        // (The sound server's ALSA plug-in keeps answering a delay after an xrun.)
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_XRUN || snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) delay = 0;
        uint64_t frames = static_cast<uint64_t>(delay);
        if (resampling_) frames = (frames + pendingFrames_) * sourceRate_ / deviceRate_;
        return std::min(frames, written_);
    }

    // Converts the frames to the device's rate (and width), then hands them on, as many as it
    // takes now; the rest goes first at the next call. Returns the source frames taken.
    uint32_t PlayResampled(const uint8_t* data, uint32_t frames) {
        if (failed_ || !FlushResampled()) return Swallow(frames);
        if (pendingFrames_ > 0) return 0;
        frames = std::min<uint32_t>(frames, static_cast<uint32_t>(period_));
        const uint32_t made = rate_.Process(data, frames, resampled_.data());
        if (deviceBits_ != 32)
            width_.Convert(reinterpret_cast<const uint8_t*>(resampled_.data()), 32, converted_.data(), deviceBits_,
                           static_cast<size_t>(made) * channels_);
        pendingFrames_ = made;
        pendingOffset_ = 0;
        written_ += frames;
        FlushResampled();
        return frames;
    }

    // Hands on what waits for the device; false when it failed for good.
    bool FlushResampled() {
        if (pendingFrames_ == 0) return true;
        const uint8_t* base =
            deviceBits_ == 32 ? reinterpret_cast<const uint8_t*>(resampled_.data()) : converted_.data();
        const size_t frameBytes = static_cast<size_t>(channels_) * static_cast<size_t>(deviceBits_ / 8);
        const long n = Write(base + pendingOffset_ * frameBytes, pendingFrames_);
        if (n < 0) return false;
        pendingOffset_ += static_cast<uint32_t>(n);
        pendingFrames_ -= static_cast<uint32_t>(n);
        return true;
    }

    void DropResampled() {
        pendingFrames_ = 0;
        if (resampling_) rate_.Reset();
    }

    static bool PcmFormat(int bits, snd_pcm_format_t& format) {
        switch (bits) {
        case 8: format = SND_PCM_FORMAT_U8; return true;
        case 16: format = SND_PCM_FORMAT_S16_LE; return true;
        case 24: format = SND_PCM_FORMAT_S24_3LE; return true;
        case 32: format = SND_PCM_FORMAT_S32_LE; return true;
        default: return false;
        }
    }

    // The rate the device plays: `rate` itself, else the nearest of the common rates and of its
    // own limits (a tie goes to the higher); 0 when it plays none. Only tested, so that a refusal
    // leaves the parameters as they were.
    unsigned NearestRate(snd_pcm_hw_params_t* hw, unsigned rate) const {
        static const unsigned kCommon[] = {8000,  11025, 16000,  22050,  32000,  44100,  48000,
                                           64000, 88200, 96000, 176400, 192000, 352800, 384000};
        if (snd_pcm_hw_params_test_rate(pcm_, hw, rate, 0) == 0) return rate;
        unsigned best = 0;
        const auto distance = [rate](unsigned r) { return r > rate ? r - rate : rate - r; };
        const auto consider = [&](unsigned r) {
            if (r == 0 || snd_pcm_hw_params_test_rate(pcm_, hw, r, 0) != 0) return;
            if (best == 0 || distance(r) < distance(best) || (distance(r) == distance(best) && r > best)) best = r;
        };
        for (unsigned r : kCommon) consider(r);
        unsigned limit = 0;
        int dir = 0;
        if (snd_pcm_hw_params_get_rate_min(hw, &limit, &dir) == 0) consider(limit);
        if (snd_pcm_hw_params_get_rate_max(hw, &limit, &dir) == 0) consider(limit);
        return best;
    }

    int Configure(const WaveFormat& format) {
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        if (snd_pcm_hw_params_any(pcm_, hw) < 0) return MMSYSERR_NODRIVER;
        sourceBits_ = format.bitsPerSample;
        channels_ = static_cast<uint32_t>(format.channels);
        sourceRate_ = static_cast<unsigned>(format.sampleRate);
        if (snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
            snd_pcm_hw_params_set_channels(pcm_, hw, static_cast<unsigned>(format.channels)) < 0)
            return WAVERR_BADFORMAT;
        // The source's rate when the device takes it, else the nearest it does, resampled to.
        deviceRate_ = NearestRate(hw, sourceRate_);
        if (deviceRate_ == 0 || snd_pcm_hw_params_set_rate(pcm_, hw, deviceRate_, 0) < 0) return WAVERR_BADFORMAT;
        resampling_ = deviceRate_ != sourceRate_;
        // The source's width when the device takes it, else the nearest it does; resampled sound
        // has at least 16 bits.
        int widths[3];
        const int count = SampleWidth::Candidates(resampling_ ? std::max(16, sourceBits_) : sourceBits_, widths);
        snd_pcm_format_t pcmFormat = SND_PCM_FORMAT_UNKNOWN;
        for (int i = 0; i < count && pcmFormat == SND_PCM_FORMAT_UNKNOWN; ++i) {
            snd_pcm_format_t f;
            if (PcmFormat(widths[i], f) && snd_pcm_hw_params_test_format(pcm_, hw, f) == 0) {
                pcmFormat = f;
                deviceBits_ = widths[i];
            }
        }
        if (pcmFormat == SND_PCM_FORMAT_UNKNOWN || snd_pcm_hw_params_set_format(pcm_, hw, pcmFormat) < 0)
            return WAVERR_BADFORMAT;
        unsigned bufferUs = kBufferUs, periodUs = kPeriodUs;
        snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &bufferUs, nullptr);
        snd_pcm_hw_params_set_period_time_near(pcm_, hw, &periodUs, nullptr);
        if (snd_pcm_hw_params(pcm_, hw) < 0) return WAVERR_BADFORMAT;
        snd_pcm_uframes_t buffer = 0, period = 0;
        snd_pcm_hw_params_get_buffer_size(hw, &buffer);
        snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
        if (period == 0) period = std::max<snd_pcm_uframes_t>(1, buffer / 4);
        if (buffer < period) buffer = period;
        period_ = period;
        canPause_ = snd_pcm_hw_params_can_pause(hw) != 0;
        if (resampling_) {
            // Resampled to 32 bits, then brought to the device's width (dithered once if narrower).
            if (!rate_.Configure(static_cast<int>(sourceRate_), static_cast<int>(deviceRate_), format.channels,
                                 sourceBits_, static_cast<uint32_t>(period)))
                return MMSYSERR_NOMEM;
            const size_t samples = static_cast<size_t>(rate_.MaxOutFrames(static_cast<uint32_t>(period))) * channels_;
            try {
                resampled_.assign(samples, 0);
                converted_.assign(deviceBits_ == 32 ? 0 : samples * static_cast<size_t>(deviceBits_ / 8), 0);
            } catch (...) {
                return MMSYSERR_NOMEM;
            }
            pendingFrames_ = 0;
            std::fprintf(stderr, "versolune: %s does not play %u Hz; playing at %u Hz, resampled\n", device_.c_str(),
                         sourceRate_, deviceRate_);
        } else if (deviceBits_ != sourceBits_) {
            try {
                converted_.assign(static_cast<size_t>(period) * channels_ * static_cast<size_t>(deviceBits_ / 8), 0);
            } catch (...) {
                return MMSYSERR_NOMEM;
            }
        }

        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca(&sw);
        if (snd_pcm_sw_params_current(pcm_, sw) == 0) {
            // Start once half the buffer is filled, so a new run does not underrun at once.
            snd_pcm_sw_params_set_start_threshold(pcm_, sw, std::max(period, buffer / 2));
            snd_pcm_sw_params_set_avail_min(pcm_, sw, period);
            snd_pcm_sw_params(pcm_, sw);
        }
        if (snd_pcm_prepare(pcm_) < 0) return MMSYSERR_NODRIVER;
        return MMSYSERR_NOERROR;
    }

    const std::string device_;
    std::mutex mutex_;  // guards the PCM and the counters
    snd_pcm_t* pcm_ = nullptr;
    snd_pcm_uframes_t period_ = 1024;
    bool canPause_ = false;
    int sourceBits_ = 16, deviceBits_ = 16;  // what Play takes, what the device takes
    uint32_t channels_ = 2;
    std::vector<uint8_t> converted_;  // one chunk at the device's width, when it differs
    SampleWidth width_;
    unsigned sourceRate_ = 44100, deviceRate_ = 44100;  // what Play takes, what the device plays
    bool resampling_ = false;
    RateConverter rate_;
    std::vector<int32_t> resampled_;  // one chunk at the device's rate, 32-bit
    uint32_t pendingOffset_ = 0;      // frames of it already handed on
    uint32_t pendingFrames_ = 0;      // frames of it still waiting for room
    bool held_ = false;
    bool failed_ = false;
    uint64_t written_ = 0;       // frames handed to ALSA since the last reset
    uint64_t lastPosition_ = 0;  // the position never goes back between resets
};

}  // namespace

std::unique_ptr<WaveDriver> CreateAlsaDriver(const std::string& device) {
    return std::make_unique<AlsaDriver>(device);
}

bool AlsaDeviceExists(const std::string& device) {
    SilenceAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err == 0) {
        snd_pcm_close(pcm);
        return true;
    }
    return err == -EBUSY;
}

std::vector<AudioDevice> AlsaDevices() {
    SilenceAlsaErrors();
    std::vector<AudioDevice> devices;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return devices;
    for (void** hint = hints; *hint; ++hint) {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* desc = snd_device_name_get_hint(*hint, "DESC");
        char* io = snd_device_name_get_hint(*hint, "IOID");
        // No IOID means both directions; capture-only devices cannot play.
        if (name && (!io || std::string(io) == "Output")) {
            std::string text = desc ? desc : name;
            std::replace(text.begin(), text.end(), '\n', ' ');
            devices.push_back({name, text});
        }
        std::free(name);
        std::free(desc);
        std::free(io);
    }
    snd_device_name_free_hint(hints);
    return devices;
}

}  // namespace vl

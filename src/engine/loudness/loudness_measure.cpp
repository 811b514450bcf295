/*
 * Measures loudness by playing a file through a private PlayerEngine on a null output with gain
 * off. MeterTap receives the decoded PCM and feeds it to a libebur128 meter created on the first
 * block. MeasureLoudness waits on the engine's queue for the stopped state and returns the meter
 * only if both the run and the tap succeeded. TrackGain and AlbumGain turn one or several meters
 * into a gain against kReferenceLufs and a linear peak.
 */
#include "engine/loudness/loudness_measure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/player_engine.h"
#include "platform/message_sink.h"

namespace vl {

void LoudnessMeterDeleter::operator()(ebur128_state* state) const { ebur128_destroy(&state); }

namespace {

// The decode thread's PCM into the meter, a block at a time, allocating nothing.
class MeterTap final : public PcmTap {
public:
    void Take(const uint8_t* data, uint32_t bytes, int bits, int channels, int sampleRate) override {
        if (failed_) return;
        if (!meter_) {
            // The meter is sized from the first block's channels and rate, and every later block
            // must repeat them.
            meter_.reset(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate),
                                      EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK));
            channels_ = channels;
            rate_ = sampleRate;
            if (!meter_) failed_ = true;
        }
        // A file that changes its format midway is not measured.
        if (channels != channels_ || sampleRate != rate_ || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
            failed_ = true;
            return;
        }
        const uint32_t width = static_cast<uint32_t>(bits / 8);
        const uint32_t samples = bytes / width;
        // Rounding down to whole frames keeps each add call on frame boundaries. With 6 channels,
        // 4096 % 6 = 4, so 4092 samples (682 frames) go in per call.
        const uint32_t perBlock = kBlock - kBlock % static_cast<uint32_t>(channels);
        for (uint32_t done = 0; done < samples && !failed_;) {
            const uint32_t n = std::min(perBlock, samples - done);
            const uint8_t* p = data + static_cast<size_t>(done) * width;
            for (uint32_t i = 0; i < n; ++i, p += width) block_[i] = SampleAt(p, bits);
            if (ebur128_add_frames_float(meter_.get(), block_, n / static_cast<uint32_t>(channels)) != EBUR128_SUCCESS)
                failed_ = true;
            done += n;
        }
    }

    // The meter is moved out of the tap here, so a second call returns null.
    LoudnessMeter Result() { return failed_ ? nullptr : std::move(meter_); }

private:
    static float SampleAt(const uint8_t* p, int bits) {
        switch (bits) {
            case 8:
                return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
            case 16: {
                int16_t s;
                std::memcpy(&s, p, 2);
                return static_cast<float>(s) / 32768.0f;
            }
            case 24: {
                // The three bytes go into the top of a 32-bit word so the sign bit lands in place:
                // bytes 00 00 80 give 0x80000000, which reads as -1.0.
                const int32_t s = static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24));
                return static_cast<float>(s) / 2147483648.0f;
            }
            default: {
                int32_t s;
                std::memcpy(&s, p, 4);
                return static_cast<float>(s) / 2147483648.0f;
            }
        }
    }

    static constexpr uint32_t kBlock = 4096;
    bool failed_ = false;
    int channels_ = 0;
    int rate_ = 0;
    LoudnessMeter meter_;
    float block_[kBlock];
};

double PeakOf(ebur128_state* s) {
    double peak = 0;
    for (unsigned c = 0; c < s->channels; ++c) {
        double p = 0;
        // A channel whose peak cannot be read is left out of the maximum.
        if (ebur128_sample_peak(s, c, &p) == EBUR128_SUCCESS) peak = std::max(peak, p);
    }
    return peak;
}

}  // namespace

LoudnessMeter MeasureLoudness(const std::wstring& path) {
    MeterTap tap;
    bool failed = true;
    {
        PlayerEngine engine;
        MessageQueue queue;
        engine.SetNotifyWindow(&queue);
        engine.UseOutputBackend("null-fast");
        engine.SetPcmTap(&tap);
        ReplayGainSettings off;
        off.mode = kReplayGainOff;
        engine.SetReplayGain(off);
        if (!engine.Open(path) || !engine.Play()) return nullptr;
        Message m;
        int quiet = 0;  // a run posts peaks all along: a minute without a word is a hang
        // With 200 ms waits, 300 empty waits in a row make the one-minute limit. Leaving the loop
        // that way keeps failed true.
        while (quiet < 300) {
            if (!queue.Get(m, 200)) {
                ++quiet;
                continue;
            }
            quiet = 0;
            if (m.message == WM_ENGINE_STATE && m.wParam == kStopped) {
                // A non-zero lParam on the stopped state is taken as failure.
                failed = m.lParam != 0;
                break;
            }
        }
        engine.Close();
    }
    if (failed) return nullptr;
    return tap.Result();
}

bool TrackGain(ebur128_state* meter, MeasuredGain& out) {
    double lufs = 0;
    // Silence gives -HUGE_VAL, and the negated comparison also rejects a NaN. For example, -23
    // LUFS gives a gain of -18 - (-23) = +5 dB.
    if (!meter || ebur128_loudness_global(meter, &lufs) != EBUR128_SUCCESS || !(lufs > -HUGE_VAL)) return false;
    out.gainDb = kReferenceLufs - lufs;
    out.peak = PeakOf(meter);
    return true;
}

bool AlbumGain(const std::vector<ebur128_state*>& meters, MeasuredGain& out) {
    double lufs = 0;
    // The const_cast only adapts the vector's pointer array to the library's parameter type; all
    // meters are measured together as one.
    if (meters.empty() ||
        ebur128_loudness_global_multiple(const_cast<ebur128_state**>(meters.data()), meters.size(), &lufs) != EBUR128_SUCCESS ||
        !(lufs > -HUGE_VAL))
        return false;
    out.gainDb = kReferenceLufs - lufs;
    out.peak = 0;
    // The album peak is the highest of its tracks' sample peaks.
    for (ebur128_state* m : meters) out.peak = std::max(out.peak, PeakOf(m));
    return true;
}

}  // namespace vl

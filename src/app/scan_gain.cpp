#include "app/scan_gain.h"

#include <ebur128.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/player_engine.h"
#include "platform/files.h"
#include "platform/printable_text.h"
#include "platform/message_sink.h"
#include "platform/text.h"
#include "platform/wave_out.h"

namespace vl {

namespace {

// The ReplayGain reference: -18 LUFS.
constexpr double kReferenceLufs = -18.0;
constexpr size_t kWavHeaderBytes = 44;

struct StateDeleter {
    void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};
using Meter = std::unique_ptr<ebur128_state, StateDeleter>;

uint32_t Le(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The player's decode of path, as the wav backend wrote it, into a new meter.
Meter Measure(const std::wstring& path, const std::string& capture) {
    SetAudioBackend("wav-fast:" + capture);
    std::string wav;
    {
        PlayerEngine engine;
        MessageQueue queue;
        engine.SetNotifyWindow(&queue);
        ReplayGainSettings off;
        off.mode = kReplayGainOff;
        engine.SetReplayGain(off);
        if (!engine.Open(path) || !engine.Play()) return nullptr;
        Message m;
        bool failed = false;
        for (;;) {
            if (!queue.Get(m, 60000)) return nullptr;
            if (m.message == WM_ENGINE_STATE && m.wParam == kStopped) {
                failed = m.lParam != 0;
                break;
            }
        }
        engine.Close();
        if (failed) return nullptr;
    }
    if (!ReadFileBytes(WidePath(capture), wav, 1u << 31)) return nullptr;
    std::remove(capture.c_str());
    if (wav.size() < kWavHeaderBytes) return nullptr;
    const auto* h = reinterpret_cast<const unsigned char*>(wav.data());
    const unsigned channels = Le(h + 22, 2), rate = Le(h + 24, 4), bits = Le(h + 34, 2);
    if (channels < 1 || channels > 8 || rate == 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return nullptr;
    Meter meter(ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK));
    if (!meter) return nullptr;
    const size_t width = bits / 8, frameBytes = width * channels;
    const size_t frames = (wav.size() - kWavHeaderBytes) / frameBytes;
    std::vector<float> block;
    const size_t kBlock = 4096;
    for (size_t f = 0; f < frames; f += kBlock) {
        const size_t n = std::min(kBlock, frames - f);
        block.resize(n * channels);
        const unsigned char* p = h + kWavHeaderBytes + f * frameBytes;
        for (size_t i = 0; i < n * channels; ++i, p += width) {
            const uint32_t raw = Le(p, static_cast<int>(width));
            if (bits == 8) {
                block[i] = (static_cast<float>(raw) - 128.0f) / 128.0f;
            } else {
                const int shift = 32 - static_cast<int>(bits);
                block[i] = static_cast<float>(static_cast<int32_t>(raw << shift)) / 2147483648.0f;
            }
        }
        if (ebur128_add_frames_float(meter.get(), block.data(), n) != EBUR128_SUCCESS) return nullptr;
    }
    return meter;
}

double PeakOf(ebur128_state* s) {
    double peak = 0;
    for (unsigned c = 0; c < s->channels; ++c) {
        double p = 0;
        if (ebur128_sample_peak(s, c, &p) == EBUR128_SUCCESS && p > peak) peak = p;
    }
    return peak;
}

}  // namespace

int ScanGain(const std::vector<std::wstring>& files) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string capture = std::string(tmp && *tmp ? tmp : "/tmp") + "/versolune-scan-" + std::to_string(getpid()) + ".wav";
    std::vector<Meter> meters;
    std::vector<ebur128_state*> album;
    double albumPeak = 0;
    int status = 0;
    for (const std::wstring& file : files) {
        Meter meter = Measure(file, capture);
        double lufs = 0;
        if (!meter || ebur128_loudness_global(meter.get(), &lufs) != EBUR128_SUCCESS) {
            std::fprintf(stderr, "versolune-play: cannot measure %s\n", PrintableText(file).c_str());
            status = 1;
            continue;
        }
        const double peak = PeakOf(meter.get());
        albumPeak = std::max(albumPeak, peak);
        std::printf("REPLAYGAIN_TRACK_GAIN=%.2f dB REPLAYGAIN_TRACK_PEAK=%.6f %s\n", kReferenceLufs - lufs, peak,
                    PrintableText(file).c_str());
        album.push_back(meter.get());
        meters.push_back(std::move(meter));
    }
    double lufs = 0;
    if (!album.empty() && ebur128_loudness_global_multiple(album.data(), album.size(), &lufs) == EBUR128_SUCCESS)
        std::printf("REPLAYGAIN_ALBUM_GAIN=%.2f dB REPLAYGAIN_ALBUM_PEAK=%.6f album\n", kReferenceLufs - lufs, albumPeak);
    std::fflush(stdout);
    return status;
}

}  // namespace vl

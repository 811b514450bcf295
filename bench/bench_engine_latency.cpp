// How long the engine's Stop, Pause and Seek take while a file plays on the null backend (which
// plays at the pace of the clock, as a sound card does): the median and the worst of N calls each.
//
// Stop: each call stops a run that is playing (the next run is started, untimed, before it).
// Pause: calls that pause and resume in turn, a few milliseconds of playing apart.
// Seek: calls to random positions of the file, a few milliseconds apart.
//
// Usage: bench_engine_latency [FILE] [N]   (default demo/demo.mp3 1000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/player_engine.h"
#include "platform/text.h"
#include "platform/wave_out.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

void Report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-6s median %7.3f ms  worst %8.3f ms  (%zu calls)\n", what, times[times.size() / 2], times.back(),
                times.size());
}

bool WaitPlaying(vl::PlayerEngine& engine) {
    for (int i = 0; i < 5000 && engine.GetState() != vl::kPlaying; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return engine.GetState() == vl::kPlaying;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : "demo/demo.mp3";
    const int n = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    vl::SetAudioBackend("null");
    vl::PlayerEngine engine;
    if (!engine.Open(vl::Utf8ToWide(file))) {
        std::fprintf(stderr, "bench_engine_latency: cannot open %s\n", file.c_str());
        return 1;
    }
    const int length = engine.GetDuration();
    std::mt19937 random(1);
    std::vector<double> stops, pauses, seeks;

    for (int i = 0; i < n; ++i) {
        if (!engine.Play() || !WaitPlaying(engine)) {
            std::fprintf(stderr, "bench_engine_latency: the run did not start\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 5));
        const auto t = Clock::now();
        engine.Stop();
        stops.push_back(Ms(t));
    }

    engine.Play();
    WaitPlaying(engine);
    for (int i = 0; i < n; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto t = Clock::now();
        engine.Pause();
        pauses.push_back(Ms(t));
    }
    if (engine.GetState() == vl::kPaused) engine.Pause();

    for (int i = 0; i < n; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int target = static_cast<int>(random() % static_cast<unsigned>(std::max(1, length - 1000)));
        const auto t = Clock::now();
        engine.Seek(target);
        seeks.push_back(Ms(t));
    }
    engine.Stop();

    Report("Stop", stops);
    Report("Pause", pauses);
    Report("Seek", seeks);
    return 0;
}

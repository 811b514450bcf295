// Loads a generated 5 000-line lyric file and times Locate the way the display calls it:
// incremental steps as playback advances, and full searches after seeks. Then reads a 60-line
// song of Chinese, Japanese and Korean lines in Latin letters: the first song (the converters
// made ready) and the next.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "lyrics/lyrics_model.h"
#include "lyrics/romanizer.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// Converts the time since a steady-clock point to seconds as a double, so a change of the wall
// clock during a run cannot bend the timings.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
    const int kLines = 5000, kCalls = 10000;
    std::string text = "[ti:Benchmark]\n[ar:Versolune]\n[offset:0]\n";
    char stamp[32];
    for (int i = 0; i < kLines; ++i) {
        // Lines are 0.7 s apart, and the stamp splits t into minutes and seconds with two
        // decimals: for i = 100, t = 70.0 gives int(70 / 60) = 1 and 70 - 60 = 10, so
        // "[01:10.00]".
        double t = i * 0.7;
        std::snprintf(stamp, sizeof(stamp), "[%02d:%05.2f]", int(t / 60), t - 60 * int(t / 60));
        text += stamp;
        text += "Line number " + std::to_string(i) + " of the song`Ligne " + std::to_string(i) + "\n";
    }
    std::string dir = "/tmp/versolune-bench-lyrics";
    vl::MakeDirectory(vl::WidePath(dir));
    // The loads below name bench.mp3, which is never written; only bench.lrc, beside it under the
    // same stem, is.
    std::wstring music = vl::WidePath(dir + "/bench.mp3");
    if (!vl::WriteFileAtomic(vl::WidePath(dir + "/bench.lrc"), text)) {
        std::fprintf(stderr, "cannot write %s/bench.lrc\n", dir.c_str());
        return 1;
    }

    vl::LyricsModel model;
    auto start = std::chrono::steady_clock::now();
    const int kLoads = 20;
    // Each load reads the same file again, and the figure is the average of kLoads loads.
    for (int i = 0; i < kLoads; ++i) model.Load(music);
    double load = Seconds(start) / kLoads;
    std::printf("load: %d lines, %zu bytes, %.3f ms per load (%d tags)\n", kLines, text.size(), load * 1e3,
                model.GetTagCount() - 1);

    const double duration = kLines * 0.7;
    int repaint = 0;
    start = std::chrono::steady_clock::now();
    // Positions step by duration / kCalls = 3500 / 10000 = 0.35 s, half the gap between lines, so
    // every incremental call moves at most one line; the returns are summed as the count of
    // repaints asked for.
    for (int i = 0; i < kCalls; ++i) repaint += model.Locate(i * duration / kCalls, true, true);
    double incremental = Seconds(start);

    // The fixed seed gives every run the same seek positions, so runs can be compared.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> position(0.0, duration);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) repaint += model.Locate(position(rng), false, true);
    double full = Seconds(start);

    std::printf("locate incremental: %d calls, %.3f ms total, %.1f ns per call\n", kCalls, incremental * 1e3,
                incremental * 1e9 / kCalls);
    std::printf("locate full (random seeks): %d calls, %.3f ms total, %.1f ns per call\n", kCalls, full * 1e3,
                full * 1e9 / kCalls);
    std::printf("repaints requested: %d\n", repaint);

    const char* cjk[] = {"\xe6\x9c\x88\xe4\xba\xae\xe4\xbb\xa3\xe8\xa1\xa8\xe6\x88\x91\xe7\x9a\x84\xe5\xbf\x83",
                         "\xe6\x9d\xb1\xe4\xba\xac\xe3\x81\xb8\xe8\xa1\x8c\xe3\x81\x8d\xe3\x81\xbe\xe3\x81\x97\xe3\x82\x87\xe3\x81\x86",
                         "\xec\x82\xac\xeb\x9e\x91\xed\x95\xb4\xec\x9a\x94 \xea\xb0\x90\xec\x82\xac\xed\x95\xa9\xeb\x8b\x88\xeb\x8b\xa4"};
    std::string song;
    for (int i = 0; i < 60; ++i) {
        // Lines are 3 s apart: for i = 25, 75 s gives "[01:15.00]".
        std::snprintf(stamp, sizeof stamp, "[%02d:%02d.00]", i * 3 / 60, i * 3 % 60);
        song += stamp + std::string(cjk[i % 3]) + " " + std::to_string(i) + "\n";
    }
    vl::LyricsModel cjkSong;
    cjkSong.LoadBytes(song);
    // Both passes romanize the same loaded model, so the second shows the cost once the first has
    // made the converters ready.
    for (const char* which : {"first song", "next song"}) {
        start = std::chrono::steady_clock::now();
        const size_t read = vl::RomanizeLyrics(cjkSong).size();
        std::printf("romanized %zu lines (%s): %.3f ms\n", read, which, Seconds(start) * 1e3);
    }
    // Only the lyric file is removed; the directory stays for the next run.
    vl::DeleteFile(vl::WidePath(dir + "/bench.lrc"));
    return 0;
}

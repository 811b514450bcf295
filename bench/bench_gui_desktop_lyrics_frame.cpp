// One frame of the desktop lyrics at 1920 x 200 with a 200-character enhanced line being sung
// word by word: prints the median and the worst time of a frame (reading the position, finding
// the fill edge and painting), over frames 16 ms apart through the line.
//   bench_gui_desktop_lyrics_frame [FRAMES]
#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lyrics/qt/desktop_lyrics.h"

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    // 40 words of 5 characters, a word every 0.25 s from 1 s: 200 characters sung over 10 s.
    std::string lrc = "[00:01.00]";
    for (int w = 0; w < 40; ++w) {
        const int cs = 100 + w * 25;
        char tag[16];
        std::snprintf(tag, sizeof tag, "<%02d:%02d.%02d>", cs / 6000, (cs / 100) % 60, cs % 100);
        lrc += tag;
        lrc += "word ";
    }
    lrc += "`the second-language text under the line\n[00:11.00]next\n";
    vl::LyricsModel model;
    model.LoadBytes(lrc);

    double position = 1.0;
    vl::DesktopLyricsOverlay overlay([&] { return vl::DesktopLyricsSource{&model, L"Title", L"Artist", 20.0, true}; },
                                     [&] { return position; }, [] { return true; });
    vl::DesktopLyricsSettings settings;
    settings.left = 0, settings.top = 0, settings.width = 1920, settings.height = 200;
    settings.backgroundOpacity = 30;
    overlay.Apply(settings);
    overlay.resize(1920, 200);
    QImage target(overlay.size(), QImage::Format_ARGB32_Premultiplied);

    std::vector<double> ms;
    for (int f = 0; f < frames; ++f) {
        position = 1.0 + f * 0.016;
        auto t0 = std::chrono::steady_clock::now();
        overlay.Refresh();
        overlay.render(&target);
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("line of %zu characters at %dx%d: frame median %.3f ms, 95th %.3f ms, worst %.3f ms over %d frames\n",
                overlay.Shown().text.size(), overlay.width(), overlay.height(), ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back(), frames);
    return 0;
}

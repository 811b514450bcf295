// A playlist of many entries in the desktop layout's table at 1920 x 1080: prints the time from
// reading the list file to the table drawn with its first rows, and the time of each frame while
// the table scrolls through the whole list three rows a step (as a mouse wheel does).
//   bench_gui_desktop_table [ENTRIES]
#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/qt/desktop_window.h"
#include "platform/files.h"
#include "platform/qt/device_style.h"
#include "platform/screen_profile.h"
#include "platform/text.h"

namespace {

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The processor time this thread used, in ms: on a machine others load too, what the frame
// itself cost.
double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void PrintSpread(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("  %s: median %.2f ms, 95th %.2f ms, worst %.2f ms\n", what, ms[ms.size() / 2], ms[ms.size() * 95 / 100],
                ms.back());
}

bool Write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VERSOLUNE_AUDIO", "null", 0);
    char home[] = "/tmp/versolune-bench-XXXXXX";
    if (!mkdtemp(home)) return 1;
    setenv("VERSOLUNE_HOME", home, 1);
    QApplication app(argc, argv);
    vl::InstallDeviceStyle();
    vl::ScreenProfile desktop;
    desktop.followsWindow = true;
    vl::SetScreenProfile(desktop);

    // The songs: tiny files (the list only needs them there), named by a list file with titles.
    const std::string music = std::string(home) + "/music";
    vl::MakeDirectory(vl::WidePath(music));
    std::string list = "#EXTM3U\n";
    for (int i = 0; i < entries; ++i) {
        const std::string path = music + "/" + std::to_string(i) + ".mp3";
        if (!Write(path, "")) return 1;
        list += "#EXTINF:200,Artist " + std::to_string(i % 97) + " - Title " + std::to_string(i) + "\n" + path + "\n";
    }
    const std::string listPath = std::string(home) + "/big.m3u";
    if (!Write(listPath, list)) return 1;

    vl::DesktopWindow window;
    window.Create(std::wstring(), 1);
    window.resize(1920, 1080);
    QApplication::processEvents();

    auto start = std::chrono::steady_clock::now();
    double cpu = ThreadMs();
    window.LoadPlaylist(vl::WidePath(listPath));
    window.SyncTable();
    window.table->viewport()->repaint();
    std::printf("%d entries: open to the table drawn %.0f ms (%.0f ms of processor time)\n", window.GetEntryCount(),
                MsSince(start), ThreadMs() - cpu);

    QScrollBar* bar = window.table->verticalScrollBar();
    std::vector<double> wall, used;
    for (int value = 0; value <= bar->maximum(); value += 3) {
        start = std::chrono::steady_clock::now();
        cpu = ThreadMs();
        bar->setValue(value);
        window.table->viewport()->repaint();
        used.push_back(ThreadMs() - cpu);
        wall.push_back(MsSince(start));
        QApplication::processEvents();
    }
    std::printf("scrolling through it, %zu frames of %d rows:\n", wall.size(),
                window.table->viewport()->height() / std::max(1, window.table->rowHeight(0)));
    PrintSpread("frame time", wall);
    PrintSpread("processor time of a frame", used);
    window.close();
    return 0;
}

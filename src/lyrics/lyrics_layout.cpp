/*
 * Turns a screen size and dpi into pixel rectangles for the lyrics window, with every 96-dpi
 * length scaled through S. ComputeContentArea gives the area that ComputeShowMode splits into
 * panes, and ComputePanelLayout places the player controls. For a desktop window, DpiForWindow
 * finds a dpi whose device window fits, and ScreenForWindow adds the task bar back so the same
 * functions apply.
 */
#include "lyrics/lyrics_layout.h"

namespace vl {

namespace {
// Scales n pixels at 96 dpi to dpi, rounding half up: S(5, 120) = (600 + 48) / 96 = 6, where 5 x
// 1.25 = 6.25.
int S(int n, int dpi) { return (n * dpi + 48) / 96; }
}  // namespace

ContentArea ComputeContentArea(int screenW, int screenH, int dpiX, int dpiY) {
    ContentArea a;
    a.left = S(5, dpiX) + S(2, dpiX);
    a.top = S(68, dpiY);
    a.width = screenW - S(4, dpiX) - S(9, dpiX);
    a.height = screenH - S(97, dpiY) - 2 * S(26, dpiY);
    return a;
}

ShowModeLayout ComputeShowMode(int showMode, const ContentArea& a) {
    ShowModeLayout m;
    const int H = a.height;
    // Every child spans the area's full width, and y counts from its top. Children that a mode
    // does not set keep visible = false.
    auto at = [&a](int y, int height) { return ChildRect{true, a.left, a.top + y, a.width, height}; };
    switch (showMode) {
    case 0:
        m.listView = at(0, H);
        break;
    case 2:
        m.lyricsPane = at(0, H);
        m.paneHeight = H;
        m.scrollBase = H / 2;
        break;
    case 3:
        // With H = 171 both panes are 84 high, at y 0 and 86, with a two-pixel strip between them.
        // paneHeight is 85 and scrollBase is 42.
        m.lyricsPane = at(0, H / 2 - 1);
        m.comparisonPane = at(H / 2 + 1, H / 2 - 1);
        m.paneHeight = H / 2;
        m.scrollBase = H / 4;
        break;
    case 4:
        m.listView = at(0, H / 3 - 1);
        m.lyricsPane = at(H / 3 + 1, H / 3 - 1);
        m.comparisonPane = at(2 * (H / 3) + 1, H / 3 - 1);
        m.paneHeight = H / 3;
        m.scrollBase = H / 6;
        break;
    default:
        m.listView = at(0, H / 2 - 1);
        m.lyricsPane = at(H / 2 + 1, H / 2 - 1);
        m.paneHeight = H / 2;
        m.scrollBase = H / 4;
        break;
    }
    return m;
}

PanelLayout ComputePanelLayout(int screenW, int screenH, int dpiX, int dpiY) {
    auto X = [dpiX](int n) { return S(n, dpiX); };
    auto Y = [dpiY](int n) { return S(n, dpiY); };
    PanelLayout p;
    p.barHeight = Y(26);
    p.clientWidth = screenW;
    p.clientHeight = screenH - 2 * Y(26);
    p.displayWidth = screenW - X(9);
    p.displayHeight = screenH - Y(32) - 2 * Y(26);
    p.buttonTop = screenH - Y(23) - 2 * Y(26);
    p.buttonCount = 7;
    p.statusTop = Y(20) + Y(5) + Y(3);
    p.statusHeight = Y(15);
    p.titleTop = Y(20) + Y(5) + Y(3);
    p.titleWidth = screenW - X(10) - 2 * X(9) - X(5) - Y(5);
    p.titleHeight = Y(15);
    p.seekTop = Y(20) + 2 * Y(5) + Y(15) + Y(3);
    p.seekWidth = screenW - X(2) - X(9);
    p.streamTop = Y(20) + Y(15) + Y(5) + Y(3) + Y(1);
    p.streamWidth = p.titleWidth;
    p.streamHeight = Y(15);
    p.volumeLeft = 7 * X(25) + X(5) + X(2);
    p.volumeTop = p.buttonTop;
    p.volumeWidth = X(51);
    p.volumeHeight = Y(20);
    p.volumeThumbWidth = X(10);
    return p;
}

WindowSize DeviceWindowAt(int dpi) {
    return WindowSize{S(240, dpi), S(320, dpi) - S(26, dpi)};
}

int DpiForWindow(int width, int height) {
    // The window grows with the dpi, so the largest one that fits is found by halving.
    int low = 24, high = 960;
    while (low < high) {
        // Rounding mid up lets low = mid still advance when high = low + 1. If nothing fits at 24
        // dpi, 24 is returned. A 500 x 600 window gives 196, because at 197 the height is 657 - 53
        // = 604.
        const int mid = (low + high + 1) / 2;
        const WindowSize w = DeviceWindowAt(mid);
        if (w.width <= width && w.height <= height) low = mid;
        else high = mid - 1;
    }
    return low;
}

WindowScreen ScreenForWindow(int width, int height) {
    const int dpi = DpiForWindow(width, height);
    // A 480 x 588 window gives 192 dpi and a 480 x 640 screen, since S(26, 192) = 52.
    return WindowScreen{width, height + S(26, dpi), dpi};
}

}  // namespace vl

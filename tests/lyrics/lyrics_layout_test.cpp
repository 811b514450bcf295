// Where the lyrics window puts its parts, at the default screen and at double resolution.
#include <gtest/gtest.h>

#include <string>

#include "lyrics/lyrics_commands.h"
#include "lyrics/lyrics_layout.h"

namespace vl {
namespace {

struct Rect {
    int x, y, w, h;  // h 0 = hidden
};

struct ModeCase {
    int screenW, screenH, dpi, mode;
    Rect list, lyrics, comparison;
    int paneHeight, scrollBase;
};

void ExpectRect(const Rect& want, const ChildRect& got, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(want.h != 0, got.visible);
    if (want.h == 0) return;
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.y, got.y);
    EXPECT_EQ(want.w, got.width);
    EXPECT_EQ(want.h, got.height);
}

TEST(LyricsLayout, ContentAreaAtTheDefaultScreen) {
    const ContentArea a = ComputeContentArea(240, 320, 96, 96);
    EXPECT_EQ(7, a.left);
    EXPECT_EQ(68, a.top);
    EXPECT_EQ(227, a.width);
    EXPECT_EQ(171, a.height);
}

TEST(LyricsLayout, ShowModes) {
    const ModeCase cases[] = {
        {240, 320, 96, 0, {7, 68, 227, 171}, {}, {}, -1, -1},
        {240, 320, 96, 1, {7, 68, 227, 84}, {7, 154, 227, 84}, {}, 85, 42},
        {240, 320, 96, 2, {}, {7, 68, 227, 171}, {}, 171, 85},
        {240, 320, 96, 3, {}, {7, 68, 227, 84}, {7, 154, 227, 84}, 85, 42},
        {240, 320, 96, 4, {7, 68, 227, 56}, {7, 126, 227, 56}, {7, 183, 227, 56}, 57, 28},
        {240, 320, 96, 7, {7, 68, 227, 84}, {7, 154, 227, 84}, {}, 85, 42},  // a stored value out of range
        // 480 x 640 at 192 dpi: area (14, 136, 454, 342)
        {480, 640, 192, 1, {14, 136, 454, 170}, {14, 308, 454, 170}, {}, 171, 85},
        {480, 640, 192, 2, {}, {14, 136, 454, 342}, {}, 342, 171},
        {480, 640, 192, 4, {14, 136, 454, 113}, {14, 251, 454, 113}, {14, 365, 454, 113}, 114, 57},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenW << "x" << c.screenH << "@" << c.dpi << " mode " << c.mode);
        const ShowModeLayout m = ComputeShowMode(c.mode, ComputeContentArea(c.screenW, c.screenH, c.dpi, c.dpi));
        ExpectRect(c.list, m.listView, "list");
        ExpectRect(c.lyrics, m.lyricsPane, "lyrics");
        ExpectRect(c.comparison, m.comparisonPane, "comparison");
        EXPECT_EQ(c.paneHeight, m.paneHeight);
        EXPECT_EQ(c.scrollBase, m.scrollBase);
    }
}

TEST(LyricsLayout, PlayerPanelAcrossTheScreen) {
    const PanelLayout p = ComputePanelLayout(240, 320, 96, 96);
    EXPECT_EQ(240, p.clientWidth);
    EXPECT_EQ(268, p.clientHeight);
    EXPECT_EQ(26, p.barHeight);
    EXPECT_EQ(231, p.displayWidth);
    EXPECT_EQ(236, p.displayHeight);
    EXPECT_EQ(245, p.buttonTop);
    EXPECT_EQ(28, p.titleTop);
    EXPECT_EQ(202, p.titleWidth);
    EXPECT_EQ(15, p.titleHeight);
    EXPECT_EQ(48, p.seekTop);
    EXPECT_EQ(229, p.seekWidth);
    EXPECT_EQ(44, p.streamTop);
    EXPECT_EQ(182, p.volumeLeft);
    EXPECT_EQ(245, p.volumeTop);
    const PanelLayout big = ComputePanelLayout(480, 640, 192, 192);
    EXPECT_EQ(536, big.clientHeight);
    EXPECT_EQ(490, big.buttonTop);
    EXPECT_EQ(458, big.seekWidth);
    EXPECT_EQ(96, big.seekTop);
}

TEST(LyricsLayout, LyricsModeSteps) {
    const int steps[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {7, 1}, {-1, 1}};
    for (const auto& s : steps) EXPECT_EQ(s[1], NextShowMode(s[0])) << "from " << s[0];
}

TEST(LyricsLayout, WindowSizePicksTheDpiOfTheDeviceStartThatGivesIt) {
    struct Case {
        int width, height, dpi, screenH;
    } const cases[] = {
        {240, 294, 96, 320},     // --screen 240x320@96
        {480, 588, 192, 640},    // --screen 480x640@192
        {479, 588, 191, 0},      // a pixel short of 192 dpi
        {1920, 1080, 352, 0},    // wider than 3 : 4 follows the height
        {480, 2000, 192, 0},     // taller follows the width
        {10, 10, 24, 0},         // never below the smallest dpi
        {20000, 20000, 960, 0},  // nor above the largest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const WindowScreen s = ScreenForWindow(c.width, c.height);
        EXPECT_EQ(c.dpi, s.dpi);
        EXPECT_EQ(c.width, s.screenW);
        if (c.screenH) {
            EXPECT_EQ(c.screenH, s.screenH);
        }
    }
    // Every device window comes back to its own dpi, so a start and a resize agree.
    for (int dpi = 24; dpi <= 960; ++dpi) {
        const WindowSize w = DeviceWindowAt(dpi);
        ASSERT_EQ(dpi, DpiForWindow(w.width, w.height)) << w.width << "x" << w.height;
    }
}

}  // namespace
}  // namespace vl

// The desktop lyrics overlay on its own: what it draws, where it goes, and the lock.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include "lyrics/lyrics_commands.h"
#include "lyrics/qt/desktop_lyrics.h"
#include "lyrics_fixture.h"
#include "support/qt_events.h"
#include "support/test_support.h"

namespace vl::test {
namespace {

class DesktopLyricsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        // The first line starts at 1 s and has per-word times at 1, 2 and 3 s. The second line
        // starts at 5 s.
        model.LoadBytes("[00:01.00]<00:01.00>Sing <00:02.00>along <00:03.00>now\n[00:05.00]next line\n");
        // The callbacks read the fixture's fields. A test changes `position` or `playing` and then
        // calls Refresh to have the overlay pick them up.
        overlay = std::make_unique<DesktopLyricsOverlay>(
            [this] { return DesktopLyricsSource{&model, L"Title", L"Artist", 10.0, true}; },
            [this] { return position; }, [this] { return playing; });
    }
    DesktopLyricsSettings Placed() const {
        DesktopLyricsSettings s;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        s.left = area.left() + 10, s.top = area.top() + 20, s.width = 600, s.height = 120;
        // No outline keeps the glyph pixels in their plain colours, which the pixel count below
        // relies on.
        s.outlineWidth = 0;
        s.textColor = 0xFFFFFF;
        s.sungColor = 0xFF0000;
        return s;
    }
    LyricsModel model;
    double position = 0.0;
    bool playing = false;
    std::unique_ptr<DesktopLyricsOverlay> overlay;
};

// Red pixels (the sung colour) lie only left of the fill edge, and there are some.
TEST_F(DesktopLyricsTest, SungColourOnlyLeftOfTheFillEdge) {
    overlay->Apply(Placed());
    position = 2.5;  // "Sing " sung, "along" half sung
    overlay->Refresh();
    EXPECT_EQ(L"Sing along now", overlay->Shown().text);
    EXPECT_EQ(L"next line", overlay->Shown().below);
    QImage image(overlay->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    overlay->render(&image);
    int red = 0, redRight = 0, white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only mostly opaque pixels are counted. Red means high red with low green, and white
            // means high red and green.
            if (c.alpha() < 200) continue;
            if (c.red() > 200 && c.green() < 60) {
                ++red;
                if (x > overlay->FillEdge()) ++redRight;
            } else if (c.red() > 200 && c.green() > 200) {
                ++white;
            }
        }
    EXPECT_GT(red, 20);
    // Every sung-colour pixel lies at or left of FillEdge. At 2.5 s that edge falls inside
    // "along".
    EXPECT_EQ(0, redRight);
    EXPECT_GT(white, 20);  // the unsung part and the line below
}

TEST_F(DesktopLyricsTest, LockLetsInputPassThrough) {
    DesktopLyricsSettings s = Placed();
    overlay->Apply(s);
    // Unlocked, the overlay takes input. It always stays on top, never takes focus, and is a
    // Qt::Tool window.
    EXPECT_FALSE(overlay->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(overlay->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(overlay->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(Qt::Tool, overlay->windowType());
    // Locking both sets the input-transparent flag and records the lock in the overlay's settings.
    overlay->SetLocked(true);
    EXPECT_TRUE(overlay->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_EQ(1, overlay->Settings().locked);
    overlay->SetLocked(false);
    EXPECT_FALSE(overlay->windowFlags() & Qt::WindowTransparentForInput);
}

TEST_F(DesktopLyricsTest, SavedPlaceUsedOnlyOnAScreen) {
    DesktopLyricsSettings s = Placed();
    overlay->Apply(s);
    EXPECT_EQ(QRect(s.left, s.top, s.width, s.height), overlay->geometry());
    s.left = -50000;
    s.top = -50000;
    // A saved place that lies on no screen is not used. The overlay is moved so its centre falls
    // in the primary screen's available area.
    overlay->Apply(s);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(overlay->geometry().center()));
    EXPECT_EQ(overlay->geometry().left(), overlay->Settings().left);  // the new place is kept
}

// Frames run only while a line is being sung and playback advances.
TEST_F(DesktopLyricsTest, AnimatesOnlyWhileSinging) {
    overlay->Apply(Placed());
    overlay->show();
    const struct {
        double position;
        bool playing, animating;
    } rows[] = {{2.5, true, true}, {2.5, false, false}, {0.5, true, false}, {10.5, true, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.position);
        position = r.position;
        playing = r.playing;
        overlay->Refresh();
        EXPECT_EQ(r.animating, overlay->Animating());
    }
    overlay->hide();
}

// Ctrl+D's command shows and hides it; whether it shows, its place and its lock come back
// after a restart.
TEST_F(LyricsWindowTest, DesktopLyricsKeptAcrossARestart) {
    // The command comes from the Ctrl+D key the comment above mentions, and it shows the overlay.
    Command(IDM_DESKTOP_LYRICS);
    DesktopLyricsOverlay* overlay = window->GetDesktopLyrics();
    ASSERT_NE(nullptr, overlay);
    EXPECT_TRUE(overlay->isVisible());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect place(area.left() + 30, area.top() + 40, 500, 100);
    overlay->setGeometry(place);
    overlay->SetLocked(true);
    Open();
    // The overlay is fetched again after Open(), and it must come back with the same geometry,
    // shown and locked.
    overlay = window->GetDesktopLyrics();
    ASSERT_NE(nullptr, overlay);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(place, overlay->geometry());
    EXPECT_TRUE(overlay->windowFlags() & Qt::WindowTransparentForInput);
    Command(IDM_DESKTOP_LYRICS);
    EXPECT_FALSE(overlay->isVisible());
    Open();
    // After the overlay was hidden, a reopened window either has no overlay or keeps it hidden.
    EXPECT_TRUE(window->GetDesktopLyrics() == nullptr || !window->GetDesktopLyrics()->isVisible());
}

}  // namespace
}  // namespace vl::test

// The lyrics window on a desktop: its size picks the dpi, every resize lays it out again as a
// start at that size would, and its size and place are kept between runs.
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include "lyrics/lyrics_commands.h"
#include "lyrics/lyrics_layout.h"
#include "lyrics_fixture.h"
#include "settings/player_settings.h"

namespace vl::test {
namespace {

ScreenProfile Desktop() {
    ScreenProfile p;
    p.followsWindow = true;
    return p;
}

class DesktopWindow : public LyricsWindowTest {
protected:
    void SetUp() override {
        EnsureApplication();
        home = TempDir();
        setenv("VERSOLUNE_HOME", home.c_str(), 1);
        SetAudioBackend("");
        SetScreenProfile(Desktop());
        Open();
    }
    void ResizeTo(int width, int height) {
        window->resize(width, height);
        QCoreApplication::processEvents();
    }
    // A fixed-screen start of that profile, as --screen gives it.
    QImage FixedStart(const std::string& screen) {
        window.reset();
        ScreenProfile fixed;
        EXPECT_TRUE(ParseScreenProfile(screen, fixed));
        SetScreenProfile(fixed);
        Open();
        QCoreApplication::processEvents();
        return window->grab().toImage();
    }
};

TEST_F(DesktopWindow, OpensAtThreeQuartersOfTheScreenHeightInTheDeviceShape) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int dpi = DpiForWindow(area.width(), area.height() * 3 / 4);
    const WindowSize want = DeviceWindowAt(dpi);
    EXPECT_EQ(QSize(want.width, want.height), window->size());
    EXPECT_GT(dpi, 96) << "a desktop screen is larger than the device";
    EXPECT_EQ(dpi, GetScreenProfile().dpiY);
    EXPECT_EQ(ScaleY(12), window->textFont.pixelSize());
}

TEST_F(DesktopWindow, EverySizeIsLaidOutInsideItsOwnAreas) {
    struct Size {
        int width, height;
    } const sizes[] = {{240, 320}, {480, 640}, {600, 800}, {1200, 900}, {1920, 1080}};
    int lastFont = 0;
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        for (int mode = 0; mode < 5; ++mode) {
            Command(kShowModeCommands[mode]);
            ResizeTo(size.width, size.height);
            ASSERT_EQ(QSize(size.width, size.height), window->size());
            const QRect client = window->rect();
            const QRect panel(0, 0, window->clientWidth, window->clientHeight);
            const QRect bar = window->menuBar->geometry();
            EXPECT_EQ(QRect(0, panel.bottom() + 1, client.width(), client.height() - panel.height()), bar);
            std::vector<QRect> panes;
            for (QWidget* pane : {static_cast<QWidget*>(window->listView), static_cast<QWidget*>(window->lyricsPane),
                                  static_cast<QWidget*>(window->comparisonPane)})
                if (pane->isVisible()) panes.push_back(pane->geometry());
            ASSERT_FALSE(panes.empty());
            for (size_t i = 0; i < panes.size(); ++i) {
                EXPECT_TRUE(panel.contains(panes[i])) << "mode " << mode << " pane " << i;
                for (size_t j = i + 1; j < panes.size(); ++j) EXPECT_FALSE(panes[i].intersects(panes[j]));
            }
            // The toolbar's buttons and the menus lie inside the bar, side by side.
            std::vector<QRect> cells;
            for (QWidget* child : window->menuBar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (child->isVisible()) cells.push_back(child->geometry());
            for (size_t i = 0; i < cells.size(); ++i) {
                EXPECT_TRUE(QRect(QPoint(0, 0), bar.size()).contains(cells[i])) << "bar cell " << i;
                for (size_t j = i + 1; j < cells.size(); ++j) EXPECT_FALSE(cells[i].intersects(cells[j]));
            }
            // The panel's parts: buttons and volume along the bottom, the title inside the
            // display panel above them.
            const int buttonsRight = ScaleX(5) + 7 * ScaleX(25);
            EXPECT_LE(buttonsRight, window->volumeLeft);
            EXPECT_LE(window->volumeLeft + window->volumeWidth, client.width());
            EXPECT_LT(window->titleTop + window->titleHeight, window->buttonTop);
            EXPECT_LE(ScaleX(24) + window->titleWidth, client.width());
        }
        EXPECT_GT(window->textFont.pixelSize(), lastFont) << "the lyrics' type grows with the window";
        lastFont = window->textFont.pixelSize();
    }
}

TEST_F(DesktopWindow, AResizedWindowLooksExactlyLikeAStartAtThatScreen) {
    // Through larger and smaller sizes first, so that nothing of them may stay behind.
    ResizeTo(1200, 900);
    ResizeTo(300, 700);
    ResizeTo(480, 588);
    EXPECT_EQ(192, GetScreenProfile().dpiX);
    EXPECT_EQ(640, GetScreenProfile().height);
    const QImage resized = window->grab().toImage();
    const QImage started = FixedStart("480x640@192");
    ASSERT_EQ(started.size(), resized.size());
    EXPECT_TRUE(started == resized) << "the resized window differs from a --screen 480x640@192 start";
}

TEST_F(DesktopWindow, SizePlaceAndMaximisedStateComeBackWhereTheyAreOnAScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ResizeTo(400, 500);
    window->move(area.left() + 20, area.top() + 30);
    QCoreApplication::processEvents();
    const QPoint place = window->pos();
    Open();
    EXPECT_EQ(QSize(400, 500), window->size());
    EXPECT_EQ(place, window->pos());

    window->showMaximized();
    QCoreApplication::processEvents();
    Open();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(1, window->GetSettings()->windowMaximized);
    window->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(QSize(400, 500), window->size()) << "the size it comes back to";

    // A place no screen shows any more: the first start's size and place again.
    window->move(area.right() + 5000, area.top());
    QCoreApplication::processEvents();
    Open();
    const WindowSize first = DeviceWindowAt(DpiForWindow(area.width(), area.height() * 3 / 4));
    EXPECT_EQ(QSize(first.width, first.height), window->size());
    EXPECT_TRUE(area.contains(window->geometry()));
}

}  // namespace
}  // namespace vl::test

// The desktop lyrics under sway (tests/desktop/wayland_session.sh runs this there; elsewhere it
// is skipped): a surface of the compositor's overlay layer, drawn above a window that fills the
// screen, that goes where it is placed and where it is dragged, grows when its edge is dragged,
// and lets clicks through to the window while locked. The pictures come from grim, the pointer from the compositor's virtual
// pointer protocol.
#ifdef VERSOLUNE_LAYER_SHELL
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lyrics/qt/desktop_lyrics.h"
#include "support/qt_events.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace vl::test {
namespace {

// A mouse of the compositor's seat, moved and pressed by the test.
class VirtualPointer {
public:
    VirtualPointer() {
        display_ = wl_display_connect(nullptr);
        if (!display_) return;
        registry_ = wl_display_get_registry(display_);
        static const wl_registry_listener listener{
            [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
                if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) != 0) return;
                static_cast<VirtualPointer*>(data)->manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
                    wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
            },
            [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry_, &listener, this);
        wl_display_roundtrip(display_);
        if (manager_) pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, nullptr);
        wl_display_roundtrip(display_);
    }
    ~VirtualPointer() {
        if (pointer_) zwlr_virtual_pointer_v1_destroy(pointer_);
        if (manager_) zwlr_virtual_pointer_manager_v1_destroy(manager_);
        if (registry_) wl_registry_destroy(registry_);
        if (display_) wl_display_disconnect(display_);
    }
    bool Ready() const { return pointer_ != nullptr; }
    void MoveTo(const QPoint& at, const QSize& screen) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer_, time_ += 10, static_cast<uint32_t>(at.x()),
                                                static_cast<uint32_t>(at.y()), static_cast<uint32_t>(screen.width()),
                                                static_cast<uint32_t>(screen.height()));
        Frame();
    }
    void Left(bool down) {
        constexpr uint32_t kLeftButton = 0x110;
        zwlr_virtual_pointer_v1_button(pointer_, time_ += 10, kLeftButton, down ? 1 : 0);
        Frame();
    }

private:
    void Frame() {
        zwlr_virtual_pointer_v1_frame(pointer_);
        wl_display_roundtrip(display_);
    }
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    uint32_t time_ = 0;
};

// A plain green window that counts the presses it gets.
class GreenWindow : public QWidget {
public:
    GreenWindow() {
        setWindowTitle(QStringLiteral("Under the lyrics"));
        QPalette green;
        green.setColor(QPalette::Window, QColor(0, 255, 0));
        setPalette(green);
        setAutoFillBackground(true);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

std::string Output(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(10000)) return std::string();
    return process.readAllStandardOutput().toStdString();
}

class OverlayUnderSway : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        if (QGuiApplication::platformName() != QStringLiteral("wayland") || !std::getenv("SWAYSOCK"))
            GTEST_SKIP() << "needs sway with Qt on Wayland (tests/desktop/wayland_session.sh sway)";
        ASSERT_TRUE(dir.isValid());
        model.LoadBytes("[00:00.00]Frère Jacques\n[00:30.00]Dormez-vous\n");
    }

    // The whole screen as the compositor shows it.
    QImage Screen() {
        const QString path = dir.filePath(QStringLiteral("screen.png"));
        QFile::remove(path);
        QProcess::execute(QStringLiteral("grim"), {path});
        return QImage(path);
    }

    static bool Black(QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; }
    static bool Green(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }

    // Whether the screen shows the overlay's plate at place, and the window where it was not.
    bool ShownAt(const QRect& place, const QRect& notAt) {
        const QImage screen = Screen();
        if (screen.isNull()) return false;
        const QPoint inside = place.topLeft() + QPoint(14, place.height() / 2);
        const QPoint left = notAt.topLeft() + QPoint(14, notAt.height() / 2);
        return Black(screen.pixel(inside)) && (notAt.isEmpty() || Green(screen.pixel(left)));
    }

    QTemporaryDir dir;
    LyricsModel model;
};

TEST_F(OverlayUnderSway, IsALayerSurfaceAboveAWindowThatGoesWhereItIsPlacedOrDraggedAndResizes) {
    // sway's tiling makes the window fill the screen.
    GreenWindow window;
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return Green(Screen().pixel(640, 360)); }, 10000)) << "the window never showed";
    const QSize screenSize = Screen().size();

    DesktopLyricsOverlay overlay([this] { return DesktopLyricsSource{&model, L"Title", L"Artist", 60.0, true}; },
                                 [] { return 1.0; }, [] { return false; });
    DesktopLyricsSettings s;
    s.backgroundOpacity = 100;  // an opaque black plate: easy to find in the picture
    s.left = 100, s.top = 100, s.width = 400, s.height = 80;
    overlay.Apply(s);
    overlay.show();
    ASSERT_TRUE(overlay.OnOverlayLayer());
    const QRect first(100, 100, 400, 80);
    EXPECT_TRUE(PumpUntil([&] { return ShownAt(first, QRect()); }, 10000)) << "not drawn above the window";
    // A surface of a layer, not a window: the compositor's window tree has the one window only.
    const std::string tree = Output(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    EXPECT_NE(std::string::npos, tree.find("Under the lyrics"));
    EXPECT_EQ(std::string::npos, tree.find("Desktop Lyrics"));

    // Placed elsewhere (the place kept in the settings, or given on the options' page).
    const QRect second(600, 420, 400, 80);
    s.left = second.left(), s.top = second.top();
    overlay.Apply(s);
    EXPECT_TRUE(PumpUntil([&] { return ShownAt(second, first); }, 10000)) << "not moved";

    // Dragged by its middle: the pointer comes over it (its buttons show), then it follows.
    VirtualPointer mouse;
    ASSERT_TRUE(mouse.Ready()) << "sway offers no virtual pointer";
    auto* lock = overlay.findChild<QToolButton*>(QStringLiteral("Lock"));
    ASSERT_NE(nullptr, lock);
    QPoint at = second.center();
    for (int i = 0; i < 20 && !lock->isVisible(); ++i) {
        mouse.MoveTo(at + QPoint(i % 2, 0), screenSize);
        Pump(100);
    }
    ASSERT_TRUE(lock->isVisible()) << "the pointer never came over the overlay";
    mouse.Left(true);
    Pump(50);
    const QPoint by(-300, -200);
    for (int step = 1; step <= 5; ++step) {
        mouse.MoveTo(second.center() + by * step / 5, screenSize);
        Pump(50);
    }
    mouse.Left(false);
    const QRect third = second.translated(by);
    EXPECT_TRUE(PumpUntil([&] { return ShownAt(third, second); }, 10000)) << "not dragged";
    EXPECT_EQ(third.topLeft(), QPoint(overlay.Settings().left, overlay.Settings().top));
    EXPECT_EQ(0, window.presses) << "the press went to the window under an unlocked overlay";

    // Its right edge dragged 100 pixels further: wider, drawn over the new width.
    const QPoint edge(third.left() + third.width() - 2, third.center().y());
    mouse.MoveTo(edge, screenSize);
    Pump(100);
    mouse.Left(true);
    Pump(50);
    for (int step = 1; step <= 4; ++step) {
        mouse.MoveTo(edge + QPoint(25 * step, 0), screenSize);
        Pump(50);
    }
    mouse.Left(false);
    EXPECT_TRUE(PumpUntil([&] { return overlay.Settings().width == third.width() + 100; }, 5000))
        << "width " << overlay.Settings().width;
    // (Below the pointer, which the picture shows, and the buttons, which went with the edge.)
    EXPECT_TRUE(PumpUntil([&] { return Black(Screen().pixel(third.right() + 90, third.bottom() - 10)); }, 10000))
        << "the new width is not drawn";
    EXPECT_EQ(third.topLeft(), QPoint(overlay.Settings().left, overlay.Settings().top));

    // Locked, a click on it reaches the window beneath.
    overlay.SetLocked(true);
    Pump(200);
    mouse.MoveTo(third.center() + QPoint(1, 1), screenSize);
    mouse.Left(true);
    mouse.Left(false);
    EXPECT_TRUE(PumpUntil([&] { return window.presses > 0; }, 5000)) << "the click stayed on the locked overlay";
}

}  // namespace
}  // namespace vl::test

#endif

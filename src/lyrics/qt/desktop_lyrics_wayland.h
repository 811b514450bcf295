#pragma once
// What the desktop lyrics ask of a Wayland compositor. A Wayland window cannot place itself or
// ask to stay on top, so where the compositor offers the layer shell (sway, KDE, Hyprland) the
// overlay is a surface of its overlay layer, above every window, under the namespace
// kOverlayNamespace that users can write rules for. It is a small client of its own beside the
// toolkit's connection: the overlay's picture goes into a shared-memory buffer, and the pointer
// on it comes back as calls, in surface pixels. Where the layer shell is missing (GNOME) the
// program runs on XWayland when it starts with the desktop lyrics on, where a window that asks
// to stay above is kept there.
//
// Built only when the Wayland client library and wayland-scanner are found; without them Open
// gives nothing and the X11 path is the only one.
//
// Thread: user-interface thread only.
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRect>

#include <functional>
#include <memory>

namespace vl {

inline constexpr char kOverlayNamespace[] = "versolune-lyrics";

// Whether a Wayland compositor runs (WAYLAND_DISPLAY) without offering the layer shell while an
// X11 server is at hand (DISPLAY): then a window kept above needs XWayland. Asks the compositor;
// false when this build has no Wayland support.
bool DesktopLyricsNeedXWayland();

class OverlayLayer : public QObject {
    Q_OBJECT

public:
    // Connects to the compositor of WAYLAND_DISPLAY; null when there is none or it has no layer
    // shell.
    static std::unique_ptr<OverlayLayer> Open();
    ~OverlayLayer() override;

    // Shows the surface at place (desktop pixels; the first screen's top left is 0,0) or moves
    // and sizes the shown one.
    void Show(const QRect& place);
    void Hide();
    bool Shown() const;
    // Input passes through to the windows below (an empty input region), or is taken again.
    void PassInputThrough(bool pass);
    // Draws a new picture: paint gets a transparent image of the place's size at scale.
    void Draw(const std::function<void(QImage&)>& paint, double scale);
    // The pointer's look over the surface (the desktop's cursor theme).
    void SetCursor(Qt::CursorShape shape);

    // The pointer on the surface: Enter, Leave, MouseMove, MouseButtonPress, MouseButtonRelease
    // at a point of the desktop.
    std::function<void(QEvent::Type type, QPointF at, Qt::MouseButton button)> onPointer;
    // The compositor took the surface away (its output left, for one).
    std::function<void()> onClosed;

    struct Connection;

private:
    explicit OverlayLayer(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> c_;
};

}  // namespace vl

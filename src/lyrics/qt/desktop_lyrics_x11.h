#pragma once
// What the desktop lyrics ask of an X11 window manager: to float above every window on every
// workspace without a task bar or pager entry, and, while locked, to let pointer input through
// the window and the frame the manager put around it. Elsewhere (Wayland, offscreen) these do
// nothing.
//
// Thread: user-interface thread only.
#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <functional>

namespace vl {

// Asks for the overlay's window states: above, sticky, no task bar and no pager entry. Set as
// a property before the window is mapped and sent to the manager for a mapped one.
void AskOverlayStates(QWidget& overlay);

// Empties (or gives back) the input shape of the overlay's window and of every window the
// manager put between it and the root, so that clicks reach what lies beneath.
void PassInputThrough(QWidget& overlay, bool pass);

// Calls back when the window manager gives the overlay a new frame (every map may make one),
// so that the frame can be shaped too.
class FrameWatch : public QAbstractNativeEventFilter {
public:
    FrameWatch(QWidget& overlay, std::function<void()> reframed);
    ~FrameWatch() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget& overlay_;
    std::function<void()> reframed_;
};

}  // namespace vl

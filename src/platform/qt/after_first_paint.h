#pragma once
// Work that the first frame of a window does not need (the desktop's bus, the tray, covers)
// runs once the window has painted, so that it neither delays the window nor the sound.
#include <functional>

class QWidget;

namespace vl {

// Runs `work` once, at the turn of the event loop after `window` first paints, or after
// `latestMs` when it does not paint by then (hidden, minimised, in the tray). Nothing runs
// when the window is gone first.
void AfterFirstPaint(QWidget* window, std::function<void()> work, int latestMs = 1000);

}  // namespace vl

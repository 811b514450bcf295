/*
 * Gives the desktop start its main window, a new DesktopWindow.
 */
#include "desktop/qt/desktop_app.h"

#include "desktop/qt/desktop_window.h"

namespace vl {

PlayerWindow* DesktopApp::CreateMainWindow() { return new DesktopWindow(); }

}  // namespace vl

/*
 * Supplies the application's main window: a new DesktopWindow each call.
 */
#include "desktop/desktop_app.h"

#include "desktop/desktop_window.h"

namespace vl {

MainWindow* DesktopApp::CreateMainWindow() { return new DesktopWindow(); }

}  // namespace vl

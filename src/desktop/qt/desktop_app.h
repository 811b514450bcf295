#pragma once
// The application object of a desktop start: its window is the desktop layout.
#include "ui/qt/player_app.h"

namespace vl {

class DesktopApp : public PlayerApp {
public:
    PlayerWindow* CreateMainWindow() override;
};

}  // namespace vl

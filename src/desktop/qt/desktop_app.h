#pragma once
// The application object of a desktop start: its window is the desktop layout.
#include "lyrics/qt/lyrics_app.h"

namespace vl {

class DesktopApp : public LyricsApp {
public:
    PlayerWindow* CreateMainWindow() override;
};

}  // namespace vl

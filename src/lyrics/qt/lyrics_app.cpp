/*
 * Gives the player app the lyrics window as its main window.
 */
#include "lyrics/qt/lyrics_app.h"

#include "lyrics/qt/lyrics_window.h"

namespace vl {

PlayerWindow* LyricsApp::CreateMainWindow() { return new LyricsWindow(); }

}  // namespace vl

// The panes' side of the window: the readings in Latin letters of the lines, and playing from
// a line's time when the panes ask.
#include "engine/player_engine.h"
#include "lyrics/qt/lyrics_window.h"

namespace vl {

void LyricsWindow::FollowRomanizationSetting() {
    readings.Follow(GetLyricsSettings()->showRomanization != 0, lyrics);
}

void LyricsWindow::RenewReadings() { readings.Renew(GetLyricsSettings()->showRomanization != 0, lyrics); }

void LyricsWindow::OnReadings() {
    panes.OnReadingsChanged();
    RefreshDesktopLyrics();
}

bool LyricsWindow::PlayLyricsFrom(int ms) {
    const int state = engine->GetState();
    if (state == kStopped && !Play(GetCurrentIndex())) return false;
    if (engine->GetDuration() > 0 && ms > engine->GetDuration()) return false;
    SeekTo(ms);
    if (state == kPaused) Pause();
    follower.Forget();
    UpdateTime();
    return true;
}

bool LyricsWindow::PanesSeen() const { return displayOn && isVisible() && !isMinimized(); }

}  // namespace vl

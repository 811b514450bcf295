// The lyrics window's side of the desktop lyrics: showing and hiding the overlay, what it
// shows, and keeping its place and lock with the settings.
#include "engine/player_engine.h"
#include "lyrics/qt/desktop_lyrics.h"
#include "lyrics/qt/lyrics_window.h"

namespace vl {

DesktopLyricsSource LyricsWindow::DesktopLyricsOf() {
    DesktopLyricsSource source;
    source.lyrics = lyrics.IsLoaded() ? &lyrics : nullptr;
    source.readings = &readings;
    source.lengthSeconds = engine->GetDuration() * 0.001;
    // The lyric file's own title and singer, else the list's title of the entry.
    source.title = lyrics.GetIdTag(L"ti");
    source.artist = lyrics.GetIdTag(L"ar");
    if (source.title.empty()) GetEntryTitle(GetCurrentIndex(), source.title);
    return source;
}

void LyricsWindow::ShowDesktopLyrics(bool show) {
    DesktopLyricsSettings& s = GetLyricsSettings()->desktopLyrics;
    s.enabled = show ? 1 : 0;
    if (!show) {
        if (desktopLyrics) {
            s = desktopLyrics->Settings();
            s.enabled = 0;
            desktopLyrics->hide();
        }
        return;
    }
    if (!desktopLyrics) {
        desktopLyrics = std::make_unique<DesktopLyricsOverlay>(
            [this] { return DesktopLyricsOf(); },
            [this] { return core.Clock().Position() * 0.001; },
            [this] { return core.Clock().IsPlaying(); });
        desktopLyrics->onClose = [this] { ShowDesktopLyrics(false); };
        desktopLyrics->onLockChanged = [this](bool locked) { GetLyricsSettings()->desktopLyrics.locked = locked; };
    }
    desktopLyrics->Apply(s);
    desktopLyrics->show();
    desktopLyrics->Refresh();
}

void LyricsWindow::RefreshDesktopLyrics() {
    if (desktopLyrics && desktopLyrics->isVisible()) desktopLyrics->Refresh();
}

void LyricsWindow::KeepDesktopLyricsPlace() {
    if (!desktopLyrics) return;
    DesktopLyricsSettings& s = GetLyricsSettings()->desktopLyrics;
    const int enabled = s.enabled;
    s = desktopLyrics->Settings();
    s.enabled = enabled;
}

}  // namespace vl

// The lyrics side's desktop lyrics: showing and hiding the overlay, what it shows, and keeping
// its place and lock with the settings.
#include "engine/player_engine.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/qt/desktop_lyrics.h"
#include "lyrics/qt/lyrics_side.h"
#include "ui/qt/player_core.h"

namespace vl {

// Builds a fresh snapshot each time the overlay asks for one. Lyrics are null when nothing is
// loaded, and the engine's duration is turned from milliseconds into seconds.
DesktopLyricsSource LyricsSide::DesktopLyricsOf() {
    const LyricsModel& lyrics = core.lyrics;
    DesktopLyricsSource source;
    source.lyrics = lyrics.IsLoaded() ? &lyrics : nullptr;
    source.readings = &readings.Lines();
    source.lengthSeconds = core.engine->GetDuration() * 0.001;
    // The lyric file's own title and singer, else the list's title of the entry.
    source.title = lyrics.GetIdTag(L"ti");
    source.artist = lyrics.GetIdTag(L"ar");
    // The list's title is only a fallback for the title. The artist stays empty when the lyric
    // file has no ar tag.
    if (source.title.empty()) core.playlist.GetEntryTitle(core.playlist.GetCurrentIndex(), source.title);
    return source;
}

void LyricsSide::ShowDesktopLyrics(bool show) {
    DesktopLyricsSettings& s = Settings()->desktopLyrics;
    s.enabled = show ? 1 : 0;
    if (!show) {
        if (desktopLyrics) {
            // Before hiding, the overlay's current place and lock are copied into the settings.
            // Enabled is cleared again afterwards because the overlay's own copy would overwrite
            // it.
            s = desktopLyrics->Settings();
            s.enabled = 0;
            desktopLyrics->hide();
        }
        return;
    }
    if (!desktopLyrics) {
        // The overlay is made once and reused. It pulls its lyrics, the position in seconds and
        // the playing state through these callbacks whenever it repaints.
        desktopLyrics = std::make_unique<DesktopLyricsOverlay>(
            [this] { return DesktopLyricsOf(); },
            [this] { return core.Clock().Position() * 0.001; },
            [this] { return core.Clock().IsPlaying(); });
        // Closing the overlay goes through the same hide path, so its place is saved and enabled
        // is cleared.
        desktopLyrics->onClose = [this] { ShowDesktopLyrics(false); };
        desktopLyrics->onLockChanged = [this](bool locked) { Settings()->desktopLyrics.locked = locked; };
    }
    // The stored settings are applied before show(), so the overlay first appears at its kept
    // place.
    desktopLyrics->Apply(s);
    desktopLyrics->show();
    desktopLyrics->Refresh();
}

bool LyricsSide::DesktopLyricsShown() const { return desktopLyrics && desktopLyrics->isVisible(); }

void LyricsSide::RefreshDesktopLyrics() {
    if (DesktopLyricsShown()) desktopLyrics->Refresh();
}

void LyricsSide::KeepDesktopLyricsPlace() {
    if (!desktopLyrics) return;
    DesktopLyricsSettings& s = Settings()->desktopLyrics;
    // Only the place and lock are taken from the overlay. The enabled flag keeps whatever the
    // settings already held.
    const int enabled = s.enabled;
    s = desktopLyrics->Settings();
    s.enabled = enabled;
}

// Destroys the overlay without copying its place into the settings. KeepDesktopLyricsPlace must
// run first if the place is to be kept.
void LyricsSide::CloseDesktopLyrics() { desktopLyrics.reset(); }

}  // namespace vl

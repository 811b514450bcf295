// The desktop layout's own dialogs: Preferences with Apply, the session's messages, and what
// the sleep timer does at its end.
#include <QPushButton>

#include <memory>

#include "desktop/qt/desktop_window.h"
#include "engine/player_engine.h"
#include "lyrics/lyrics_settings.h"
#include "lyrics/qt/lyrics_option_pages.h"
#include "settings/qt/preferences_dialog.h"

namespace vl {

void DesktopWindow::CmdOptions() {
    if (holdOn) return;
    // Which page each option's dialog id is: the lyrics settings' pages, less the device's.
    LyricsSettingsDialogsQt pages;
    lyricsSide.OptionsOpening();
    settings->optionsEngine = engine.get();
    std::unique_ptr<PreferencesDialog> dialog(pages.CreatePreferences(*settings, this));
    connect(dialog.get(), &PreferencesDialog::applied, this, [this] { ApplyOptions(); });
    dialog->exec();
    settings->optionsEngine = nullptr;
}

void DesktopWindow::CmdShowMessages() { ShowMessageLog(*messages, this); }

void DesktopWindow::PowerOff() {
    if (settings->sleepPowerOff == kSleepQuits) {
        // Quit, also when closing would only hide the window in the tray.
        CmdQuit();
        return;
    }
    LyricsWindow::PowerOff();
}

}  // namespace vl

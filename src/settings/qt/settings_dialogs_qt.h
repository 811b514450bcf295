#pragma once
// The settings object's dialogs on Qt: installed by the program with SetSettingsDialogs.
// Owners are passed as QWidget* (or null).
#include <functional>
#include <map>

#include "settings/player_settings.h"
#include "settings/qt/dialog_conventions.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace vl {

class PreferencesDialog;

// "SleepPowerOff": what follows the stop at the sleep timer's end: 0 nothing, 1 the computer
// suspends, kSleepQuits the program ends (a choice of the desktop layout).
inline constexpr int32_t kSleepQuits = 2;

// Dialog 155: minutes edit ("minutes") with its spin ("minutesSpin", buttons "up" and "down"),
// "Sleep timer" box ("sleepTimerOn"), "Power off (suspend the computer)" box ("powerOff"), Done
// ("done") and Cancel ("cancel").
// A desktop dialog has, instead of the box, the choice "sleepEnd": stop playback, quit, suspend.
class SleepTimerDialog : public DeviceDialog {
    Q_OBJECT
public:
    SleepTimerDialog(PlayerSettings& settings, QWidget* owner);

    void accept() override;

private:
    void OnSleepTimerClicked();
    void EnableEditing(bool enable);

    PlayerSettings& settings_;
    QLineEdit* minutes_ = nullptr;
    QCheckBox* sleepTimer_ = nullptr;
    QCheckBox* powerOff_ = nullptr;
    QComboBox* endAction_ = nullptr;  // the desktop's
    QWidget* spin_ = nullptr;
};

// Makes the page of one dialog id for the settings it edits (the engine, where a page needs it,
// is the settings' optionsEngine while the sheet is open).
using OptionPageFactory = std::function<PropertyPage*(PlayerSettings&)>;

class SettingsDialogsQt : public SettingsDialogs {
public:
    SettingsDialogsQt();

    // The option sheet (dialog 0 with the pages of GetOptionPages, the first one shown).
    void ShowOptions(PlayerSettings& settings, void* owner, PlayerEngine* engine) override;
    bool ShowSleepTimer(PlayerSettings& settings, void* owner) override;
    int ShowOpenUrl(PlayerSettings& settings, void* owner, std::wstring& url) override;

    // Builds the sheet without showing it; pages whose dialog id has no factory are left out.
    PropertySheet* CreateOptionSheet(PlayerSettings& settings, QWidget* owner);
    // The desktop layout's Preferences with the same pages, less the handheld's own (the
    // device's buttons, display and backlight). The engine, for the pages that ask it, is the
    // settings' optionsEngine, set before this is called.
    PreferencesDialog* CreatePreferences(PlayerSettings& settings, QWidget* owner);

protected:
    // handheldOnly: a page of the device alone, left out of the desktop's Preferences.
    void AddPageKind(int dialogId, OptionPageFactory factory, bool handheldOnly = false);

private:
    struct PageKind {
        OptionPageFactory create;
        bool handheldOnly = false;
    };
    std::map<int, PageKind> pageKinds_;
};

}  // namespace vl

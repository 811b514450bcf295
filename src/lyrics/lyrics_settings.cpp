/*
 * Reads and writes the lyrics window's settings in the current user's registry. The
 * hardware-button map lives under its own key as numbered KeyVirt, KeyCode and KeyCmd slots, and
 * the display and lyrics options live under the main settings key. Both LoadSettings and
 * SaveSettings handle the base player settings before their own. Loading rebuilds the heap-owned
 * key map from nothing and normalises out-of-range values. The free functions read or write only
 * the layout or the lyrics offset. LoadSettings takes the backlight requirement when it is asked
 * for, and SaveSettings releases it.
 */
#include "lyrics/lyrics_settings.h"

#include <algorithm>

#include "platform/registry.h"
#include "settings/registry_keys.h"

namespace vl {

namespace {

const wchar_t kReleaseKeyMap[] = L"ReleaseKeyMap";

// Builds numbered value names from 0 upwards: Slot(L"KeyCmd", 3) gives L"KeyCmd3".
std::wstring Slot(const wchar_t* name, int index) { return name + std::to_wstring(index); }

// Each row gives a value name, the member it loads into, and the value used when the value is
// missing or cannot be read. SaveSettings writes each value by name, so it must be kept in step
// with this table.
const struct {
    const wchar_t* name;
    int32_t LyricsSettings::*field;
    int32_t fallback;
} kDisplayLoad[] = {
    {L"DispAutoOff", &LyricsSettings::dispAutoOff, 0},
    {L"DispAutoOn", &LyricsSettings::dispAutoOn, 0},
    {L"DispEnableBattery", &LyricsSettings::dispEnableBattery, 0},
    {L"AlwaysTurnOnBackLight", &LyricsSettings::alwaysTurnOnBacklight, 0},
    {L"ShowMode", &LyricsSettings::showMode, 1},
    {L"SentenceMode", &LyricsSettings::sentenceMode, 0},
    {L"Layout", &LyricsSettings::layout, kDesktopLayout},
    {L"LyricsOffset", &LyricsSettings::lyricsOffsetMs, 0},
    {L"ClickLineToPlay", &LyricsSettings::clickLineToPlay, -1},
    {L"ShowRomanization", &LyricsSettings::showRomanization, 0},
};

}  // namespace

// Clamps to the plus or minus kMaxLyricsOffsetMs range, then adds or subtracts 5 before the
// truncating division, so it rounds to 10 ms with halves away from zero: 1234 gives 1230, 1235
// gives 1240, -1235 gives -1240, and 7000 becomes 5000 (5005 / 10 * 10).
int32_t ClampLyricsOffset(int32_t ms) {
    const int32_t clamped = std::clamp(ms, -kMaxLyricsOffsetMs, kMaxLyricsOffsetMs);
    return (clamped >= 0 ? clamped + 5 : clamped - 5) / 10 * 10;
}

int SavedLayout() {
    int32_t layout = kDesktopLayout;
    RegKey key;
    // A missing key, an unreadable value, or any value other than the two known layouts all give
    // the desktop layout.
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey)) {
        if (!key.QueryDword(L"Layout", layout, true) || (layout != kDesktopLayout && layout != kHandheldLayout))
            layout = kDesktopLayout;
        key.Close();
    }
    return layout;
}

int32_t SavedLyricsOffsetMs() {
    int32_t ms = 0;
    RegKey key;
    // A missing key or value counts as 0, and any stored number still goes through the clamp and
    // rounding.
    if (!key.Open(HKEY_CURRENT_USER, kSettingsKey) || !key.QueryDword(L"LyricsOffset", ms, true)) ms = 0;
    return ClampLyricsOffset(ms);
}

bool SaveLayout(int layout) {
    RegKey key;
    // The result of SetDword is not checked; the function reports what Close returns.
    if (!key.Create(HKEY_CURRENT_USER, kSettingsKey)) return false;
    key.SetDword(L"Layout", layout);
    return key.Close();
}

LyricsSettings::~LyricsSettings() { ClearKeyMap(); }

bool LyricsSettings::AddKeyMapping(const KeyMapping& mapping) {
    // The heap copy belongs to keyMap once Add returns a non-negative index; otherwise it is
    // deleted here and false is returned.
    auto* record = new KeyMapping(mapping);
    if (keyMap.Add(record) >= 0) return true;
    delete record;
    return false;
}

void LyricsSettings::ClearKeyMap() {
    // Deletes each owned record first, then Free empties the array.
    for (int i = 0; i < keyMap.GetCount(); ++i) delete GetKeyMapping(i);
    keyMap.Free();
}

void LyricsSettings::LoadSettings(PlayerEngine* engine) {
    PlayerSettings::LoadSettings(engine);
    // Cleared first, so that a reload replaces the map rather than appending to it.
    ClearKeyMap();

    // Values of the wrong type or size are not taken.
    RegKey keys;
    if (keys.Open(HKEY_CURRENT_USER, kKeyMapKey)) {
        for (int n = 0; n < kKeyMapSlots; ++n) {
            // A slot is kept only when all three values were read; a missing value leaves its -1
            // and the slot is skipped, so gaps in the numbering are allowed. The values are cast
            // to 16 bits.
            int32_t virt = -1, code = -1, cmd = -1;
            keys.QueryDword(Slot(L"KeyVirt", n), virt, true);
            keys.QueryDword(Slot(L"KeyCode", n), code, true);
            keys.QueryDword(Slot(L"KeyCmd", n), cmd, true);
            if (virt != -1 && code != -1 && cmd != -1)
                AddKeyMapping(KeyMapping{static_cast<uint16_t>(virt), static_cast<uint16_t>(code),
                                         static_cast<uint16_t>(cmd)});
        }
        // A missing ReleaseKeyMap value becomes 1; if the key cannot be opened at all, the member
        // keeps its current value.
        if (!keys.QueryDword(kReleaseKeyMap, releaseKeyMap, true)) releaseKeyMap = 1;
        keys.Close();
    }

    RegKey key;
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey)) {
        for (const auto& v : kDisplayLoad) {
            // Writes through the member pointer; a value that is not read takes the row's
            // fallback, so a missing ShowMode becomes 1.
            if (!key.QueryDword(v.name, this->*v.field, true)) this->*v.field = v.fallback;
        }
        lyricsOffsetMs = ClampLyricsOffset(lyricsOffsetMs);
        // Any stored value other than 0 or 1 becomes -1, which means the face decides.
        if (clickLineToPlay != 0 && clickLineToPlay != 1) clickLineToPlay = -1;
        std::wstring url;
        // A missing search address becomes empty text.
        if (!key.QueryString(L"SearchURL", url, 2048)) url.clear();
        SetText(searchUrl, url);
        desktopLyrics.Load(key);
        key.Close();
    }
    trayIcon = 0;  // the lyrics window has no tray icon
    // Held only when asked for: held at every start, it would keep a desktop from ever locking
    // its screen while the player runs.
    SetBacklight(alwaysTurnOnBacklight != 0);
}

bool LyricsSettings::SaveSettings(PlayerEngine* engine) {
    // The base result is combined with the later results, so a failure in any part makes the save
    // report false while the later parts are still attempted.
    bool saved = PlayerSettings::SaveSettings(engine);

    // The map is rewritten whole, numbered from 0, so removed mappings disappear. Clearing the
    // old values in the same save (rather than deleting the key first) means a crash never
    // leaves the map empty on disk.
    RegKey keys;
    if (keys.Create(HKEY_CURRENT_USER, kKeyMapKey)) {
        std::wstring name;
        while (keys.EnumValue(0, &name)) keys.DeleteValue(name);
        for (int n = 0; n < keyMap.GetCount(); ++n) {
            const KeyMapping* m = GetKeyMapping(n);
            // Slots are numbered by position in keyMap, which is the same order in which
            // LoadSettings added them.
            keys.SetDword(Slot(L"KeyVirt", n), m->virtFlags);
            keys.SetDword(Slot(L"KeyCode", n), m->keyCode);
            keys.SetDword(Slot(L"KeyCmd", n), m->command);
        }
        keys.SetDword(kReleaseKeyMap, releaseKeyMap);
        saved = keys.Close() && saved;
    } else {
        saved = false;
    }

    RegKey key;
    if (!key.Create(HKEY_CURRENT_USER, kSettingsKey)) return false;
    key.SetDword(L"DispAutoOff", dispAutoOff);
    key.SetDword(L"DispAutoOn", dispAutoOn);
    key.SetDword(L"DispEnableBattery", dispEnableBattery);
    key.SetDword(L"ShowMode", showMode);
    key.SetDword(L"AlwaysTurnOnBackLight", alwaysTurnOnBacklight);
    key.SetDword(L"SentenceMode", sentenceMode);
    key.SetDword(L"Layout", layout);
    key.SetDword(L"LyricsOffset", lyricsOffsetMs);
    key.SetDword(L"ClickLineToPlay", clickLineToPlay);
    key.SetDword(L"ShowRomanization", showRomanization);
    key.SetString(L"SearchURL", GetText(searchUrl));
    desktopLyrics.Save(key);
    saved = key.Close() && saved;
    // Releases the backlight requirement that LoadSettings may have taken.
    SetBacklight(false);
    return saved;
}

int LyricsSettings::GetOptionPages(std::vector<OptionPage>& pages) {
    PlayerSettings::GetOptionPages(pages);
    // This object's four pages follow the base player's pages; the return value counts every page
    // in the vector, including the base ones.
    pages.push_back(OptionPage{179, L"Buttons", this});
    pages.push_back(OptionPage{180, L"Display", this});
    pages.push_back(OptionPage{181, L"Lyrics", this});
    pages.push_back(OptionPage{190, L"Desktop Lyrics", this});
    return static_cast<int>(pages.size());
}

}  // namespace vl

/*
 * Reads, writes and compares the desktop lyrics settings through one table. Each row of the table
 * ties a registry value name to a field, by member pointer, and to a valid range. Load walks the
 * table and keeps a stored value only inside its range. Save writes every field back, and
 * operator== compares the same fields, so a row added to the table is loaded, saved and compared
 * at once. The font family is the only string value and is handled apart from the table.
 */
#include "lyrics/desktop_lyrics_settings.h"

#include "platform/registry.h"

namespace vl {

namespace {

// Each row pairs a registry value name with a member pointer into DesktopLyricsSettings and the
// inclusive range a stored value must fall in; Load, Save and operator== all iterate these rows.
const struct {
    const wchar_t* name;
    int32_t DesktopLyricsSettings::*field;
    int32_t low, high;
} kNumbers[] = {
    {L"DesktopLyrics", &DesktopLyricsSettings::enabled, 0, 1},
    {L"DesktopLyricsLocked", &DesktopLyricsSettings::locked, 0, 1},
    {L"DesktopLyricsLeft", &DesktopLyricsSettings::left, -1000000, 1000000},
    {L"DesktopLyricsTop", &DesktopLyricsSettings::top, -1000000, 1000000},
    {L"DesktopLyricsWidth", &DesktopLyricsSettings::width, 0, 1000000},
    {L"DesktopLyricsHeight", &DesktopLyricsSettings::height, 0, 1000000},
    {L"DesktopLyricsFontSize", &DesktopLyricsSettings::fontSize, 6, 200},
    {L"DesktopLyricsColor", &DesktopLyricsSettings::textColor, 0, 0xFFFFFF},
    {L"DesktopLyricsSungColor", &DesktopLyricsSettings::sungColor, 0, 0xFFFFFF},
    {L"DesktopLyricsOutlineColor", &DesktopLyricsSettings::outlineColor, 0, 0xFFFFFF},
    {L"DesktopLyricsOutlineWidth", &DesktopLyricsSettings::outlineWidth, 0, 20},
    {L"DesktopLyricsOpacity", &DesktopLyricsSettings::backgroundOpacity, 0, 100},
    {L"DesktopLyricsLines", &DesktopLyricsSettings::lines, 1, 2},
    {L"DesktopLyricsAlign", &DesktopLyricsSettings::alignment, 0, 2},
};
const wchar_t kFontValue[] = L"DesktopLyricsFont";

}  // namespace

void DesktopLyricsSettings::Load(const RegKey& key) {
    // A default-constructed instance supplies each field's fallback, so the defaults live only in
    // the header's initializers.
    const DesktopLyricsSettings defaults;
    for (const auto& v : kNumbers) {
        int32_t value = defaults.*v.field;
        // A missing value, a failed read or one outside [low, high] falls back to the default: a
        // stored DesktopLyricsFontSize of 300 exceeds 200 and loads as 28.
        if (!key.QueryDword(v.name, value, true) || value < v.low || value > v.high) value = defaults.*v.field;
        this->*v.field = value;
    }
    // A font value that cannot be read clears the family, which then means the desktop's
    // sans-serif.
    if (!key.QueryString(kFontValue, fontFamily, 512)) fontFamily.clear();
}

void DesktopLyricsSettings::Save(RegKey& key) const {
    // Values are written as they stand, with no range check; a value out of range is reset only by
    // the next Load.
    for (const auto& v : kNumbers) key.SetDword(v.name, this->*v.field);
    key.SetString(kFontValue, fontFamily);
}

bool DesktopLyricsSettings::operator==(const DesktopLyricsSettings& o) const {
    // Every numeric field is in the table, so this loop and the font comparison together cover the
    // whole struct.
    for (const auto& v : kNumbers)
        if (this->*v.field != o.*v.field) return false;
    return fontFamily == o.fontFamily;
}

}  // namespace vl

#pragma once
// The desktop lyrics' settings: whether the floating line shows, where, locked or not, and its
// look. Kept as values of the settings key beside the window's own; a value out of its range
// reads as its default.
#include <cstdint>
#include <string>

namespace vl {

class RegKey;

struct DesktopLyricsSettings {
    int32_t enabled = 0;
    int32_t locked = 0;
    // The overlay's frame on the desktop; width 0 = never placed (centred low on the screen).
    int32_t left = 0, top = 0, width = 0, height = 0;
    std::wstring fontFamily;      // empty = the desktop's sans-serif
    int32_t fontSize = 28;        // points
    int32_t textColor = 0xFFFFFF; // 0xRRGGBB
    int32_t sungColor = 0x3CC8FF;
    int32_t outlineColor = 0x000000;
    int32_t outlineWidth = 2;     // pixels at 96 dpi, 0 = none
    int32_t backgroundOpacity = 0;// percent
    int32_t lines = 2;            // 1 or 2
    int32_t alignment = 1;        // 0 left, 1 centre, 2 right

    void Load(const RegKey& key);
    void Save(RegKey& key) const;
    bool operator==(const DesktopLyricsSettings& o) const;
    bool operator!=(const DesktopLyricsSettings& o) const { return !(*this == o); }
};

}  // namespace vl

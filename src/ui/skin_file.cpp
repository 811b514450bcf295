/*
 * Parses values from a skin's INI text: clamped integers, "r,g,b" colours, a readable text colour
 * chosen by contrast, and path helpers. SkinFile holds the open FILE and the skin's folder, and
 * every read goes through Read into ReadIniValue on that FILE.
 */
#include "ui/skin_file.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "platform/text.h"
#include "settings/ini_reader.h"

namespace vl {

// wcstoll stops at the first non-digit, so "12px" gives 12; "3000000000" is clamped to INT32_MAX.
int32_t ParseSkinInt(const std::wstring& text) {
    long long v = std::wcstoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t ParseSkinColor(const std::wstring& text) {
    size_t first = text.find(L',');
    if (first == std::wstring::npos) return -1;
    size_t second = text.find(L',', first + 1);
    if (second == std::wstring::npos) return -1;
    // Parsing the whole text stops at the first comma. For example, "255,128,0" gives 0xFF | 0x80
    // << 8 = 0x80FF, and "-1,0,0" masks to red 255. The result never exceeds 0xFFFFFF, so -1
    // cannot be a real colour.
    uint32_t red = static_cast<uint32_t>(ParseSkinInt(text)) & 0xFF;
    uint32_t green = static_cast<uint32_t>(ParseSkinInt(text.substr(first + 1))) & 0xFF;
    uint32_t blue = static_cast<uint32_t>(ParseSkinInt(text.substr(second + 1))) & 0xFF;
    return static_cast<int32_t>(red | green << 8 | blue << 16);
}

namespace {

// The relative luminance of a colour, from 0 (black) to 1 (white).
double Luminance(uint32_t color) {
    auto channel = [](uint32_t value) {
        const double c = value / 255.0;
        // This is the sRGB linearisation of one channel from the WCAG luminance formula.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color & 0xFF) + 0.7152 * channel((color >> 8) & 0xFF) +
           0.0722 * channel((color >> 16) & 0xFF);
}

double Contrast(uint32_t a, uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The +0.05 keeps black from dividing by zero; white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

uint32_t ReadableTextColor(uint32_t back, uint32_t preferred) {
    if (Contrast(back, preferred) >= 4.5) return preferred;
    const uint32_t white = 0xFFFFFF, black = 0;
    // On a tie, black is chosen.
    return Contrast(back, white) > Contrast(back, black) ? white : black;
}

std::wstring SkinFolder(const std::wstring& path) {
    size_t slash = path.rfind(L'/');
    // With no slash the folder is empty, so BitmapPath returns the bare name.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring SizedBackgroundKey(int screenWidth, int screenHeight) {
    return L"Background" + std::to_wstring(screenWidth) + L"x" + std::to_wstring(screenHeight);
}

SkinFile::SkinFile(const std::wstring& path) {
    // With an empty path file_ stays null, so every Read fails.
    if (path.empty()) return;
    // If fopen fails, file_ stays null but folder_ is still set, so BitmapPath keeps returning the
    // folder.
    file_ = std::fopen(NativePath(path).c_str(), "r");
    folder_ = SkinFolder(path);
}

SkinFile::~SkinFile() {
    if (file_) std::fclose(file_);
}

bool SkinFile::Read(const std::wstring& section, const std::wstring& key, std::wstring& value) const {
    // The value is cleared first so that a failed lookup leaves it empty.
    value.clear();
    return file_ && ReadIniValue(file_, section, key, value);
}

std::wstring SkinFile::BitmapPath(const std::wstring& section, const std::wstring& key) const {
    std::wstring name;
    Read(section, key, name);
    return folder_ + name;
}

void SkinFile::ReadFlag(const std::wstring& section, const std::wstring& key, uint32_t& flag) const {
    std::wstring value;
    // "0" and "abc" both give 0, and "2" gives 1.
    if (Read(section, key, value) && !value.empty()) flag = ParseSkinInt(value) != 0 ? 1 : 0;
}

void SkinFile::ReadColor(const std::wstring& section, const std::wstring& key, uint32_t& color) const {
    std::wstring value;
    if (!Read(section, key, value)) return;
    int32_t parsed = ParseSkinColor(value);
    if (parsed != -1) color = static_cast<uint32_t>(parsed);
}

int SkinFile::ReadVersion(const std::wstring& section) const {
    std::wstring value;
    // A Version that is present but not a number gives 0, not 2.
    return Read(section, L"Version", value) ? ParseSkinInt(value) : 2;
}

}  // namespace vl

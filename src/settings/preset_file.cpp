/*
 * Turns PresetValues into the text of a preset file and back, and manages the preset folder whose
 * names the dialogs list. FormatPreset writes the main section with the version, then the
 * equalizer and each effect whose flag is set, in kEffects order. ReadPresetFile checks the
 * version first, then overwrites only the values whose keys it finds, so a preset without a
 * section leaves those values as the caller set them. Every folder helper goes through
 * EnsurePresetFolder, so listing, building a path or deleting creates the folder when it is
 * missing.
 */
#include "settings/preset_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "engine/effects/effect.h"
#include "platform/files.h"
#include "platform/text.h"
#include "settings/ini_reader.h"

namespace vl {

namespace {

constexpr size_t kMaxPath = 260;
const char kMain[] = "Versolune";
const char kEqualizer[] = "Versolune Equalizer";

void Header(std::string& out, const char* name) {
    char line[128];
    // Only the first header has no blank line before it; later ones are set apart by one, e.g.
    // "[Versolune]\n" and then "\n[Versolune Equalizer]\n".
    std::snprintf(line, sizeof(line), out.empty() ? "[%s]\n" : "\n[%s]\n", name);
    out += line;
}

void Value(std::string& out, const char* key, int value) {
    char line[128];
    std::snprintf(line, sizeof(line), "%s=%d\n", key, value);
    out += line;
}

// A base-10 number the way a 32-bit wcstol reads it: sign allowed, text after the digits
// ignored, values beyond the 32-bit range held at its ends.
int32_t ToInt(const std::wstring& text) {
    // Read as 64 bits so that out-of-range values can be clamped; text with no leading digits
    // gives 0, e.g. "abc" gives 0, "12x" gives 12 and "5000000000" gives INT32_MAX.
    long long v = std::wcstoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void ReadInt(FILE* file, const char* section, const std::wstring& key, int32_t& target) {
    std::wstring value;
    // A missing key leaves target untouched, which is how a partial preset keeps the caller's
    // current values.
    if (ReadIniValue(file, WidePath(section), key, value)) target = ToInt(value);
}

// An effect's section: Enable with a switch, Delay with a delay, then Rate.
void ReadEffect(FILE* file, const EffectDescriptor& e, EffectParams& p) {
    // Only effects with a switch or a delay have these keys, the same choice FormatPreset makes
    // for the same descriptor.
    if (e.enableValue) ReadInt(file, e.presetSection, L"Enable", p.enable);
    if (e.delayValue) ReadInt(file, e.presetSection, L"Delay", p.delay);
    ReadInt(file, e.presetSection, L"Rate", p.rate);
}

bool HasPresetExtension(const std::wstring& name) {
    // The comparison ignores case, so "Rock.eqf" and "Rock.EQF" both count; the name must end with
    // the dot and the extension, not just the letters.
    const std::wstring ext = std::wstring(L".") + kPresetExtension;
    if (name.size() < ext.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i)
        if (std::towlower(name[name.size() - ext.size() + i]) != std::towlower(ext[i])) return false;
    return true;
}

}  // namespace

bool EnsurePresetFolder(std::wstring& folder) {
    folder.clear();
    std::wstring base = GetDataDir();
    // No data folder, or a joined path too long for kMaxPath, fails early; on every false return
    // folder stays cleared.
    if (base.empty() || base.size() + 7 + 2 > kMaxPath) return false;
    std::wstring path = JoinPath(base, L"Presets");
    // An existing folder is reused; when the path is not a folder and cannot be made one, the call
    // returns false.
    if (!IsDirectory(path) && !MakeDirectory(path)) return false;
    folder = path;
    return true;
}

bool BuildPresetPath(const std::wstring& name, std::wstring& path) {
    path.clear();
    std::wstring folder;
    if (!EnsurePresetFolder(folder) || folder.size() + 3 + 3 > kMaxPath) return false;
    // The name is joined as given; forbidden characters are checked separately by
    // IsValidPresetName.
    path = folder + L"/" + name + L"." + kPresetExtension;
    return true;
}

int PresetNameLimit(const std::wstring& folder) { return 257 - 3 - static_cast<int>(folder.size()); }

bool IsValidPresetName(const std::wstring& name) {
    // An empty name passes, since it holds no forbidden character.
    return name.find_first_of(kPresetForbiddenChars) == std::wstring::npos;
}

std::vector<std::wstring> ListPresets() {
    std::vector<std::wstring> names;
    std::wstring folder;
    if (!EnsurePresetFolder(folder)) return names;
    for (const auto& entry : ListDirectory(folder)) {
        // Subfolders and files with other extensions are skipped; everything from the last dot is
        // dropped, so "Rock.EQF" is listed as "Rock".
        if (entry.isDirectory || !HasPresetExtension(entry.name)) continue;
        names.push_back(entry.name.substr(0, entry.name.find_last_of(L'.')));
    }
    return names;
}

bool DeletePreset(const std::wstring& name) {
    std::wstring path;
    // When the folder cannot be ensured, nothing is deleted.
    return BuildPresetPath(name, path) && DeleteFile(path);
}

std::string FormatPreset(const PresetValues& v, const PresetFlags& flags) {
    std::string out;
    Header(out, kMain);
    Value(out, "Version", kPresetVersion);
    if (flags.saveEqualizer) {
        Header(out, kEqualizer);
        Value(out, "Enable", v.equalizer.enable);
        Value(out, "Preamp", v.equalizer.preamp);
        char key[16];
        // The ten band keys are the digits "0" to "9", the same keys ReadPresetFile builds with
        // std::to_wstring.
        for (int i = 0; i < 10; ++i) {
            std::snprintf(key, sizeof(key), "%d", i);
            Value(out, key, v.equalizer.band[i]);
        }
    }
    for (const EffectDescriptor* e : kEffects) {
        // An effect whose flag is 0 gets no section at all, so loading this preset later leaves
        // that effect's values as they were.
        if (!flags.saveEffect[e->kind]) continue;
        const EffectParams& p = v.effect[e->kind];
        Header(out, e->presetSection);
        if (e->enableValue) Value(out, "Enable", p.enable);
        if (e->delayValue) Value(out, "Delay", p.delay);
        Value(out, "Rate", p.rate);
    }
    return out;
}

bool WritePresetFile(const std::wstring& path, const PresetValues& values, const PresetFlags& flags) {
    // An empty path is refused before anything is formatted.
    return !path.empty() && WriteFileAtomic(path, FormatPreset(values, flags));
}

bool ReadPresetFile(const std::wstring& path, PresetValues& values) {
    FILE* file = std::fopen(NativePath(path).c_str(), "r");
    if (!file) return false;
    std::wstring version;
    // A missing Version, or any other number such as 101, rejects the file before a single value
    // changes.
    if (!ReadIniValue(file, WidePath(kMain), L"Version", version) || ToInt(version) != kPresetVersion) {
        std::fclose(file);
        return false;
    }
    ReadInt(file, kEqualizer, L"Enable", values.equalizer.enable);
    ReadInt(file, kEqualizer, L"Preamp", values.equalizer.preamp);
    for (int i = 0; i < 10; ++i) ReadInt(file, kEqualizer, std::to_wstring(i), values.equalizer.band[i]);
    for (const EffectDescriptor* e : kEffects) ReadEffect(file, *e, values.effect[e->kind]);
    std::fclose(file);
    return true;
}

}  // namespace vl

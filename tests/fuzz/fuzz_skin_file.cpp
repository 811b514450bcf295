// A skin description over arbitrary bytes: every key the skins look up, and its values read
// as colours, numbers and bitmap paths.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_temp_file.h"
#include "platform/text.h"
#include "ui/skin_file.h"

// Writes the input to the temporary file, opens it as a skin and, for both skin sections, reads
// eight keys, parses each value as a colour and an integer, checks its bitmap path and flag, then
// reads the section's version.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vl::fuzz::WriteTempFile(data, size);
    if (path.empty()) return 0;
    vl::SkinFile skin(vl::WidePath(path));
    static const wchar_t* const kKeys[] = {L"Version",   L"Background", L"Background240x320", L"Number",
                                           L"DispColor", L"Disp",       L"Playlist",          L"ButtonNormal"};
    for (const wchar_t* section : {vl::kSkinSection, vl::kPocketSkinSection}) {
        for (const wchar_t* key : kKeys) {
            std::wstring value;
            skin.Read(section, key, value);
            int32_t color = vl::ParseSkinColor(value);
            if (color < -1 || color > 0xFFFFFF) __builtin_trap();
            vl::ParseSkinInt(value);
            // Every key's bitmap path, even for an empty value, must begin with the skin's folder.
            if (skin.BitmapPath(section, key).compare(0, skin.Folder().size(), skin.Folder()) != 0) __builtin_trap();
            // 7 lies outside the 0 or 1 a read flag may take, so a flag the read leaves untouched
            // still passes.
            uint32_t flag = 7;
            skin.ReadFlag(section, key, flag);
            if (flag > 1 && flag != 7) __builtin_trap();
        }
        skin.ReadVersion(section);
    }
    return 0;
}

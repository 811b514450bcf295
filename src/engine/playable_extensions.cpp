#include "engine/playable_extensions.h"

#include <cwctype>

#include "engine/input/file_formats.h"
#include "engine/player_engine.h"

namespace vl {

std::set<std::wstring> PluginExtensions(const PlayerEngine* engine) {
    std::set<std::wstring> out;
    if (!engine) return out;
    for (int i = 0; i < engine->GetPluginCount(); ++i) {
        const VlDecoderRecord* plugin = engine->GetPlugin(i);
        if (!plugin || !plugin->GetExtensionCount || !plugin->GetExtension) continue;
        int count = plugin->GetExtensionCount();
        for (int k = 0; k < count; ++k) {
            wchar_t ext[32] = {};
            wchar_t description[260] = {};
            if (!plugin->GetExtension(k, ext, description)) continue;
            ext[31] = 0;
            std::wstring e(ext);
            if (e.empty() || IsBuiltInAudioExtension(e)) continue;
            for (wchar_t& c : e) c = static_cast<wchar_t>(std::towlower(c));
            out.insert(e);
        }
    }
    return out;
}

std::vector<std::wstring> PlayableExtensions(const PlayerEngine* engine) {
    std::vector<std::wstring> out = ExtensionsOf({FormatPlayer::kBuiltIn});
    for (const std::wstring& extension : PluginExtensions(engine)) out.push_back(extension);
    return out;
}

}  // namespace vl

/*
 * Collects the file extensions the engine can play: the built-in inputs' list, followed by the
 * extensions loaded plug-ins declare that the built-ins lack.
 */
#include "engine/playable_extensions.h"

#include "engine/input/file_formats.h"
#include "engine/input/plugin_host.h"
#include "engine/player_engine.h"

namespace vl {

std::set<std::wstring> PluginExtensions(const PlayerEngine* engine) {
    std::set<std::wstring> out;
    if (!engine) return out;
    for (int i = 0; i < engine->GetPluginCount(); ++i) {
        const VlDecoderRecord* plugin = engine->GetPlugin(i);
        // Plug-ins lacking either extension function are skipped; the set keeps each extension
        // once, in sorted order.
        if (!plugin || !plugin->GetExtensionCount || !plugin->GetExtension) continue;
        for (const std::wstring& extension : DeclaredExtensions(*plugin))
            if (!IsBuiltInAudioExtension(extension)) out.insert(extension);
    }
    return out;
}

std::vector<std::wstring> PlayableExtensions(const PlayerEngine* engine) {
    std::vector<std::wstring> out = ExtensionsOf({FormatPlayer::kBuiltIn});
    for (const std::wstring& extension : PluginExtensions(engine)) out.push_back(extension);
    return out;
}

}  // namespace vl

#pragma once
// The extensions of the files the engine plays: its own inputs' (engine/input/file_formats.h)
// and those its loaded plug-ins declare in their records.
#include <set>
#include <string>
#include <vector>

namespace vl {

class PlayerEngine;

// Extensions that the engine's plug-ins add to the built-in ones, lower-cased, each once.
// engine may be null: none.
std::set<std::wstring> PluginExtensions(const PlayerEngine* engine);
// The built-in inputs' extensions, then the plug-ins': the files a folder's scan adds and the
// file dialog offers.
std::vector<std::wstring> PlayableExtensions(const PlayerEngine* engine);

}  // namespace vl

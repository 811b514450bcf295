#pragma once
// The program's cache folder: what it can make again (cover pictures for the desktop).
#include <string>

namespace vl {

// VERSOLUNE_HOME/cache when VERSOLUNE_HOME is set, else $XDG_CACHE_HOME/versolune (~/.cache);
// created on demand.
std::wstring GetCacheDir();

}  // namespace vl

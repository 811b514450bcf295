/*
 * Chooses the cache folder in this order: VERSOLUNE_HOME/cache, then $XDG_CACHE_HOME/versolune,
 * then HOME/.cache/versolune, or /tmp/.cache/versolune when HOME is unset. It creates each missing
 * parent before returning the path.
 */
#include "platform/cache_dir.h"

#include <cstdlib>

#include "platform/files.h"
#include "platform/text.h"

namespace vl {

std::wstring GetCacheDir() {
    const char* home = std::getenv("VERSOLUNE_HOME");
    std::wstring dir;
    if (home && *home) {
        dir = JoinPath(WidePath(home), L"cache");
    } else {
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const char* user = std::getenv("HOME");
        dir = JoinPath(cache && *cache ? WidePath(cache) : WidePath(std::string(user && *user ? user : "/tmp") + "/.cache"),
                       L"versolune");
    }
    // The parents one by one; the last must exist afterwards.
    for (size_t i = 1; i < dir.size(); ++i)
        if (dir[i] == L'/') MakeDirectory(dir.substr(0, i));
    // A failed MakeDirectory is not reported, and the path is returned either way.
    MakeDirectory(dir);
    return dir;
}

}  // namespace vl

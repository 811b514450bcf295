// Addresses a server hands the stream reader: redirect targets and playlist texts. Whatever they
// hold, a request built from an accepted address has exactly its own lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/input/icy_head.h"
#include "engine/input/stream_playlist.h"

namespace {

void CheckRequest(const std::string& url, bool useProxy, const std::string& proxy) {
    vl::IcyTarget target;
    if (!vl::ResolveIcyTarget(url, useProxy, proxy, target)) return;
    if (target.host.empty() || target.port < 1 || target.port > 65535) __builtin_trap();
    const std::string request = vl::BuildIcyRequest(target, "Versolune");
    size_t lines = 0;
    for (size_t i = 0; i < request.size(); ++i) {
        if (request[i] != '\r' && request[i] != '\n') continue;
        if (request[i] != '\r' || i + 1 >= request.size() || request[i + 1] != '\n') __builtin_trap();
        ++lines;
        ++i;
    }
    if (lines != 6) __builtin_trap();  // GET, Host, Accept, Icy-MetaData, User-Agent, blank
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The text as an address, directly and through a proxy named by its second half.
    CheckRequest(text, false, "");
    CheckRequest(text, true, text.substr(text.size() / 2));
    // The text as a playlist answer: every entry it yields is an address to request.
    vl::IsStreamPlaylist(text.substr(0, 32), text);
    const auto entries = vl::ParseStreamPlaylist(text);
    if (entries.size() > vl::kMaxStreamPlaylistEntries) __builtin_trap();
    for (const std::string& entry : entries) CheckRequest(entry, false, "");
    return 0;
}

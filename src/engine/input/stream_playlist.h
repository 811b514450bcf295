#pragma once
// Stations are often published as a playlist (.pls or .m3u) that names the stream: whether an
// answer is such a playlist, and the stream addresses it lists.
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// The most playlist text read from a server, and the most entries taken from it.
constexpr size_t kMaxStreamPlaylistBytes = 64 * 1024;
constexpr size_t kMaxStreamPlaylistEntries = 16;

// contentType lower case without parameters. A playlist type of the format table decides; an
// audio type says no; any other type (or none) leaves it to the name at the end of the URL's
// path, read as a playlist file's name is (.pls, .m3u, .m3u8).
bool IsStreamPlaylist(const std::string& contentType, const std::string& url);
// The http and https addresses of a PLS text (File1, File2, ... in their number order) or an
// M3U text (its lines that are not comments), in order.
std::vector<std::string> ParseStreamPlaylist(std::string_view text);

}  // namespace vl

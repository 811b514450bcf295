/*
 * Decides whether a server's answer is a station playlist and takes the stream addresses out of
 * PLS or M3U text. IsStreamPlaylist trusts the content type first and falls back to the file name
 * at the end of the URL's path. ParseStreamPlaylist walks the text through ForEachLine, which
 * trims each line, and keeps only http and https addresses, at most kMaxStreamPlaylistEntries of
 * each kind. When any numbered PLS entries are found, they are returned instead of the plain
 * lines.
 */
#include "engine/input/stream_playlist.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "engine/input/file_formats.h"

namespace vl {

namespace {

// Lowers ASCII A-Z only; every other byte, UTF-8 bytes included, passes unchanged.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Stripping '\r' lets CRLF texts read like LF ones, because ForEachLine splits at '\n' only; a
// line of nothing but blanks becomes empty.
std::string_view Trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool IsStreamAddress(std::string_view text) {
    std::string lower = Lower(text.substr(0, 8));
    return lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0;
}

// Calls take(line) for every line of text, a leading byte-order mark skipped.
template <typename Take>
void ForEachLine(std::string_view text, Take take) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
    while (!text.empty()) {
        size_t end = text.find('\n');
        take(Trim(text.substr(0, end)));
        // A last line without '\n' is still handed to take; a trailing '\n' ends the loop with
        // nothing more.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

bool IsStreamPlaylist(const std::string& contentType, const std::string& url) {
    if (IsPlaylistMimeType(contentType)) return true;
    // This runs after the playlist-type check, so playlist types that begin with "audio/" are
    // already accepted before audio types are refused here.
    if (contentType.compare(0, 6, "audio/") == 0 || contentType == "application/ogg") return false;
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = path.find("://");
    if (scheme != std::string::npos) path.erase(0, scheme + 3);
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;  // a host without a path
    const std::string name = path.substr(slash + 1);
    return PlaylistSyntaxOfName(std::wstring(name.begin(), name.end())) != PlaylistSyntax::kNone;
}

std::vector<std::string> ParseStreamPlaylist(std::string_view text) {
    std::map<long, std::string> numbered;  // PLS: FileN=, in number order
    std::vector<std::string> lines;        // M3U: the lines that are not comments
    ForEachLine(text, [&](std::string_view line) {
        if (line.empty() || line[0] == '#') return;
        // Sixteen bytes are enough for the "file" test that follows.
        std::string lower = Lower(line.substr(0, 16));
        if (lower.compare(0, 4, "file") == 0) {
            size_t equals = line.find('=');
            char* end = nullptr;
            std::string number(line.substr(4, equals == std::string_view::npos ? 0 : equals - 4));
            long n = std::strtol(number.c_str(), &end, 10);
            // Only a whole number is accepted: "Filename=x" leaves end at 'n' and falls through to
            // the M3U path. For a repeated number, emplace keeps the first address.
            if (equals != std::string_view::npos && !number.empty() && *end == 0) {
                std::string_view value = Trim(line.substr(equals + 1));
                if (IsStreamAddress(value) && numbered.size() < kMaxStreamPlaylistEntries)
                    numbered.emplace(n, std::string(value));
                // A valid FileN line never reaches the M3U list, even when its value is not an
                // address.
                return;
            }
        }
        // Lines such as PLS "Title1=" texts are not addresses and are dropped here.
        if (IsStreamAddress(line) && lines.size() < kMaxStreamPlaylistEntries) lines.emplace_back(line);
    });
    // The map is ordered by number, so File2 comes before File10.
    if (numbered.empty()) return lines;
    std::vector<std::string> entries;
    for (auto& entry : numbered) entries.push_back(std::move(entry.second));
    return entries;
}

}  // namespace vl

#pragma once
// Files and stream addresses on the clipboard or in a drag: as URLs (text/uri-list, which file
// managers and other players read) and as plain text, one per line.
#include <string>
#include <vector>

class QMimeData;

namespace vl {

// The paths and http(s) addresses the data carries (files from a file manager, links from a
// browser, lines of text that are either).
std::vector<std::wstring> PathsFromMime(const QMimeData& data);
// New data holding the paths (files or http(s) addresses); the caller owns it.
QMimeData* MimeForPaths(const std::vector<std::wstring>& paths);

}  // namespace vl

#pragma once
// The song's front cover (cover_art.h) as a file in the cache folder, for what takes a picture
// by its path: the media-player interface, notifications, the desktop window. Written once per
// version of the song (the name is a hash of its path, size and modification time, so a changed
// song gets a new file), written to a temporary file and renamed into place; the folder keeps the
// newest files only. Any thread.
#include <cstddef>
#include <optional>
#include <string>

namespace vl {

// The cached picture's path (a native path), or nothing when the song has no cover or the file
// cannot be written. In GetCacheDir()/covers, at most kCoverCacheFiles files.
std::optional<std::string> CoverArtFile(const std::wstring& songPath);

constexpr size_t kCoverCacheFiles = 200;
// The same in the folder given, keeping at most maxFiles pictures there.
std::optional<std::string> CoverArtFile(const std::wstring& songPath, const std::wstring& folder, size_t maxFiles);

}  // namespace vl

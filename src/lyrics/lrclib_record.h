#pragma once
// The fields of an LRCLIB record that name a song, as the lyrics service answers them and as
// shared lyrics are sent to it.
#include <string>

namespace vl {

// Comma-separated, without braces: "trackName":...,"artistName":...,"albumName":...,
// "duration":N (null when below 0).
std::string LrclibNameFields(const std::wstring& track, const std::wstring& artist, const std::wstring& album,
                             double duration);

}  // namespace vl

#pragma once
// Playlist file formats: M3U and PLS, read and written. Texts are 8-bit in the ANSI code page;
// a path whose name bytes are not UTF-8 is written as those bytes and read back so. The parsers
// only turn bytes into items; the playlist adds them (playlist_io.cpp).
#include <string>
#include <vector>

namespace vl {

struct PlaylistFileItem {
    std::wstring path;   // as written in the file (may be relative)
    std::wstring title;  // empty: none
    int seconds = -1;    // duration for "#EXTINF" when writing; -1 unknown
};

// Items of an M3U text. "#EXTINF" lines give the title of the next path; other lines that
// begin with '#' and empty lines are ignored.
std::vector<PlaylistFileItem> ParseM3u(const std::string& bytes);
// Items of the first "playlist" section of a PLS text: File1, File2, ... up to the first
// missing number, each with its optional Title<n>. Keys compare exactly, the first of a key
// counts, ';' begins a comment line; values lose trailing blanks.
std::vector<PlaylistFileItem> ParsePls(const std::string& bytes);
// The M3U text for items; paths that begin with folder + '/' are written relative to it,
// unless the rest begins with '#' (it would read back as a comment). Line breaks inside a
// title become spaces; an item whose path holds a line feed cannot be written as one line and
// is left out.
std::string FormatM3u(const std::wstring& folder, const std::vector<PlaylistFileItem>& items);
// The PLS text for items (version 2, with the number of entries), paths relative as FormatM3u
// writes them; titles on one line; an item whose path holds a line feed is left out.
std::string FormatPls(const std::wstring& folder, const std::vector<PlaylistFileItem>& items);
// Lower-cased copy, character by character: paths equal ignoring case are equal copies.
std::wstring LowerPath(const std::wstring& path);

}  // namespace vl

#pragma once
// A song's length from its file's audio properties (TagLib), without decoding it: what tells
// the versions of a song apart when a list has not played it yet.
#include <string>

namespace vl {

// Seconds, or -1 when the file tells none (not a file TagLib reads, or one it refuses to).
double ReadTrackSeconds(const std::wstring& path);

}  // namespace vl

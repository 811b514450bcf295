#pragma once
// Tags of a WAV file: its "id3 " chunk (an ID3v2 tag) with the empty fields filled from its
// LIST/INFO chunk, or the INFO chunk alone. Any thread.
#include <string>

#include "engine/types.h"

namespace vl {

// False when the file is no RIFF WAVE file or carries neither tag; `tags` is then untouched.
bool ReadWavTags(const std::wstring& path, TagInfo& tags);

}  // namespace vl

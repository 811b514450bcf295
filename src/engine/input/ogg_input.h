#pragma once
// The Ogg Vorbis file input and its comments.
#include <string>

#include "engine/types.h"
#include "engine/input/vorbis_comments.h"

namespace vl {

bool IsOggFile(const std::wstring& path);
bool ReadOggFileTags(const std::wstring& path, TagInfo& tags);

}  // namespace vl

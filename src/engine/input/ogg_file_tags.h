#pragma once
// The tags of an Ogg Vorbis file by path, read by TagLib without a decoder (the lyrics service
// reads them so): the comments into the player's slots (vorbis_comments.h), then a TagInfo.
// Any thread.
#include <string>

#include "engine/input/vorbis_comments.h"
#include "engine/types.h"

namespace vl {

// False when the file is not Ogg Vorbis or its headers cannot be read; `tags` is then untouched.
bool ReadOggFileTags(const std::wstring& path, TagInfo& tags);
// A Vorbis sound without a title, artist or album of its own takes the comments of the file's
// Theora video, when it has one, into its empty slots.
void FillFromVideo(const std::wstring& path, OggComments& slots);

}  // namespace vl

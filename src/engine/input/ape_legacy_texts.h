#pragma once
// APEv2 text items that old programs wrote in a code page instead of UTF-8: TagLib reads them
// as UTF-8 and loses their letters. Here the items are read again from the tag's bytes and
// decoded as the bytes say (legacy_text.h), in one encoding for the whole tag, as ID3v1 is.
#include <string>

#include "engine/types.h"

namespace vl {

// The title, artist, album, comment and genre of the APEv2 tag at the end of the file, where
// one of their values is not UTF-8, into tags (every value joined with "; "); the other fields
// stay. False when the file has no such tag or all its texts are UTF-8.
bool MendLegacyApeTexts(const std::wstring& path, TagInfo& tags);

}  // namespace vl

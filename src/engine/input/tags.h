#pragma once
// ID3v1 tags and the genre table.
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "engine/types.h"

namespace TagLib {
class PropertyMap;
class String;
}  // namespace TagLib

namespace vl {

constexpr int kGenreCount = 148;

bool ReadId3v1(const std::wstring& path, TagInfo& tags);
// Tags of an MPEG file: its ID3v2 or APE tag (TagLib) with the empty fields filled from its
// ID3v1 tag, or the ID3v1 tag alone exactly as ReadId3v1 reads it (and answers) when it has no
// other. mpeg_tags.cpp.
bool ReadMpegTags(const std::wstring& path, TagInfo& tags);
// Readies TagLib before a file is read: its reports of damaged tags stay off stderr (a damaged
// tag is simply not read), and Latin-1 ID3v2 frames and RIFF INFO texts are decoded as the
// bytes say (TagTextToWide: a Windows-1251 frame is read as Cyrillic).
void PrepareTagLib();
// Runs read, which reads one file's tags through TagLib, so that all the Latin-1 ID3v2 frames
// and INFO texts it meets are read in one encoding: the one their bytes together suggest (a
// short field alone tells too little). read runs a second time when that encoding is not
// Latin-1. mpeg_tags.cpp.
bool OneLegacyCharset(const std::function<bool()>& read);
// Several values of one field as the player shows them: the non-empty ones joined with "; ".
std::wstring JoinTagValues(const std::vector<std::wstring>& values);
// Every value a tag's property map has under key, joined; fallback (the tag's own reading) when
// it has none under that name. Ask the tag's own kind for the map: Tag::properties() is not
// virtual. mpeg_tags.cpp.
std::wstring JoinedProperty(const TagLib::PropertyMap& properties, const char* key, const TagLib::String& fallback);
// The first of the values JoinTagValues joined (the first artist names a song in look-ups).
std::wstring FirstTagValue(const std::wstring& joined);
// Each of the values JoinTagValues joined, in order (several artists for a desktop player list).
std::vector<std::wstring> SplitTagValues(const std::wstring& joined);
// Leaves out unchanged for an index outside 0..147.
void GetGenreName(int index, std::wstring& out);
const wchar_t* GenreName(int index);  // null outside 0..147
// Copies at most capacity - 1 characters and terminates.
void CopyText(wchar_t* dest, size_t capacity, const std::wstring& text);
// Text of a fixed tag field, which may fill its buffer without a terminator.
template <size_t N>
std::wstring TagText(const wchar_t (&field)[N]) {
    return std::wstring(field, wcsnlen(field, N));
}

}  // namespace vl

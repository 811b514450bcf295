#pragma once
// Texts in files that name no encoding (ID3v1 tags, Latin-1 ID3v2 frames, RIFF INFO and APE
// items written by old programs, lyric files): the encoding the bytes themselves suggest.
#include <string>

namespace vl {

// What libuchardet finds in the bytes ("WINDOWS-1251", "GB18030", ...; ISO-8859-1 is named
// as its superset WINDOWS-1252, ASCII as UTF-8); "" when it cannot tell.
std::string DetectCharset(const std::string& bytes);

// The encoding of a tag text: "" (the code page) when one is set (the override or
// VERSOLUNE_CODEPAGE); "UTF-8" for valid UTF-8; WINDOWS-1252 when the bytes read plausibly as
// Latin-1 (a few accented letters among plain ones); else what DetectCharset finds, and
// WINDOWS-1252 when it finds nothing.
std::string TagTextCharset(const std::string& bytes);
// The bytes in TagTextCharset's encoding, each undecodable byte U+FFFD.
std::wstring TagTextToWide(const std::string& bytes);

}  // namespace vl

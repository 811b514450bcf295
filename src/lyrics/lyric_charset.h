#pragma once
// Which encoding a lyric file without a byte-order mark is in. Most collected LRC files are not
// UTF-8 (GBK/GB18030 or Big5 for Chinese, Shift-JIS for Japanese, Windows-1251/1252 for
// European ones), so the code page alone shows many as replacement characters.
#include <string>

namespace vl {

// The encoding to read bytes (without a byte-order mark) in: "" when a code page is set
// (VERSOLUNE_CODEPAGE or the program's own setting: it is used as it is) or when nothing can be
// told (the code page then); "UTF-8" when the bytes are valid UTF-8; else the encoding
// libuchardet finds (ISO-8859-1 read as its superset Windows-1252).
std::string LyricFileCharset(const std::string& bytes);

// The whole text of a lyric file: UTF-16LE or UTF-8 after their byte-order marks, else in
// the encoding above. Undecodable bytes become U+FFFD.
std::wstring LyricFileText(const std::string& bytes);

// LyricFileText's text, and whether it came from the code page (no mark and no encoding found
// or a code page set), which LyricsModel reads line by line rather than from the whole text.
// Telling the encoding costs more than reading the text: whoever needs both asks once.
struct LyricFileReading {
    std::wstring text;
    bool inCodePage = false;
};
LyricFileReading ReadLyricFile(const std::string& bytes);

}  // namespace vl

#pragma once
// Writing lyric files the user changed: the sync editor's whole new text, and the two offset
// edits that change only the offset line or only the time tags of an existing file.
//
// Every save keeps the file it replaces as NAME.bak (the old bytes exactly), the backups before
// it as NAME.bak1 and NAME.bak2 (kLyricBackups generations), and writes the new file through a
// temporary file renamed into place, so a save cut off at any moment leaves the
// old file or the new one whole. The new text keeps the old file's encoding (UTF-16LE with its
// byte-order mark, UTF-8 with its mark, or the code page) and its line ends; text the code page
// cannot hold is written as UTF-8 with a byte-order mark. Failures leave every file as it was
// and say why in *error.
#include <string>

namespace vl {

constexpr int kLyricBackups = 3;

enum class LyricEncoding { kCodePage, kUtf8Bom, kUtf16Le };

// How the bytes of a lyric file are encoded (the byte-order mark decides).
LyricEncoding DetectLyricEncoding(const std::string& bytes);

// Saves text (lines ending in '\n') as the lyric file at path, as described above.
bool SaveLyricText(const std::wstring& path, const std::wstring& text, std::string* error);

// The bytes of a file whose [offset:] tag is offsetMs, every other byte as in the old file:
// an existing offset tag that comes before the first time tag is replaced in place (others are
// removed), else the tag goes on a line of its own at the top.
bool SetLyricOffset(const std::string& oldBytes, int offsetMs, std::string& newBytes, std::string* error);
// The bytes of a file whose time tags (word times too) are moved to where they are shown: the
// offset in force at each tag taken off and extraSeconds added (the in-memory adjustment), the
// [offset:] tags removed; every other byte as in the old file.
bool ApplyLyricOffset(const std::string& oldBytes, double extraSeconds, std::string& newBytes, std::string* error);

// The offset edits on the file at path, through the same safe save.
bool SaveLyricOffset(const std::wstring& path, int offsetMs, std::string* error);
bool ApplyLyricOffsetToTimes(const std::wstring& path, double extraSeconds, std::string* error);

}  // namespace vl

#pragma once
// Conversions between the program's wide text and the 8-bit texts of files and the wire.
// The "ANSI code page" is VERSOLUNE_CODEPAGE when set, else the locale's codeset (UTF-8 under
// the C/POSIX locale).
#include <cstddef>
#include <cstdint>
#include <string>

namespace vl {

// Invalid input never fails: each undecodable byte becomes U+FFFD.
std::wstring AnsiToWide(const char* text, size_t length);
std::wstring AnsiToWide(const std::string& text);
// Characters the code page cannot hold become '?'.
std::string WideToAnsi(const std::wstring& text);
// For texts that must survive whole (paths in playlists): in the code page when it holds every
// character, else in UTF-8; the reader takes bytes that are valid non-ASCII UTF-8 as UTF-8 and
// anything else in the code page.
std::string WideToAnsiOrUtf8(const std::wstring& text);
std::wstring AnsiOrUtf8ToWide(const char* text, size_t length);
// Texts of internet radio stations (station headers, stream titles): UTF-8 when they are valid
// UTF-8, else Windows-1252 (what such stations send in practice); a code page that is set (the
// override or VERSOLUNE_CODEPAGE) is used as it is.
std::wstring StationTextToWide(const std::string& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
// UTF-16LE bytes (LRC files with a byte-order mark, REG_SZ values, the command-line record) to
// characters, zero units included: a surrogate pair is one character, an unpaired surrogate or
// a left-over byte becomes U+FFFD and sets *clean false; a lone U+DC80..U+DCFF (a path's byte
// that was not UTF-8, as WideToUtf16Le writes it) stays itself, *clean false too.
std::wstring Utf16LeToWide(const std::string& bytes, bool* clean = nullptr);
// Characters to UTF-16LE bytes, without a terminator; a value beyond U+10FFFF becomes U+FFFD.
std::string WideToUtf16Le(const std::wstring& text);
// One character as UTF-8 (the caller passes Unicode scalar values), appended to out; and the
// strict reading of UTF-8 bytes: false on an overlong form, a surrogate, a NUL or a broken
// sequence. Without iconv: the registry file calls them for every character.
void AppendUtf8(std::string& out, uint32_t c);
inline bool IsUnicodeScalar(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }
bool StrictUtf8ToWide(const char* text, size_t length, std::wstring& out);
// The code point of the UTF-8 sequence at s[i] (i < n) and its length; 0 when no whole,
// shortest, valid sequence of a scalar value starts there.
size_t NextUtf8(const uint8_t* s, size_t n, size_t i, uint32_t& c);
// Removes a UTF-8 byte-order mark from the start of text (Notepad and other tools write one
// before the first line of a text file); true when there was one.
bool StripUtf8Bom(std::string& text);
// File-system paths are bytes, UTF-8 by convention but not always (names copied from older
// systems keep their Latin-1 bytes). WidePath keeps every byte: a byte that begins no valid
// UTF-8 sequence becomes U+DC00 + byte (U+DC80..U+DCFF, code points no text holds), and
// NativePath turns those back into the byte, so each name opens again as the file system gave it.
std::string NativePath(const std::wstring& path);
std::wstring WidePath(const std::string& path);
// Whether a wide path holds bytes that were not UTF-8 (see WidePath).
bool HasRawPathBytes(const std::wstring& path);
// A wide path to show: each byte that was not UTF-8 read as Windows-1252 (what such names
// mostly are), the rest as it is.
std::wstring DisplayPath(const std::wstring& path);

// Whether a code page is set (the override or VERSOLUNE_CODEPAGE) rather than the locale's.
bool IsCodePageSet();
// Whether the bytes are UTF-8 throughout (no broken, cut or overlong sequence).
bool IsValidUtf8(const std::string& bytes);
// Text in the named encoding ("" = the code page) to characters, each undecodable byte U+FFFD;
// and characters to it, each one it cannot hold '?' (lossless set false then).
std::wstring CharsetToWide(const std::string& charset, const std::string& bytes);
std::string WideToCharset(const std::string& charset, const std::wstring& text, bool* lossless = nullptr);

// The value of a hex digit (either case), -1 for any other character.
int HexDigitValue(wchar_t c);
// Exactly 2 * count hex digits into count bytes; false (out unspecified) for anything else.
bool ParseHexBytes(const std::string& hex, uint8_t* out, size_t count);

// Overrides the code page for this process (tests); empty restores the default rule.
void SetAnsiCodePage(const std::string& codeset);
std::string GetAnsiCodePage();

}  // namespace vl

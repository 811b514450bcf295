/*
 * Converts between wide strings and byte texts. Code pages and named charsets go through iconv via
 * Convert, which never fails but replaces what it cannot convert; UTF-8, UTF-16LE and paths are
 * coded by hand. The code page is looked up on every call: first the override under
 * g_codePageMutex, then VERSOLUNE_CODEPAGE, then the locale's codeset. Path bytes that are not
 * UTF-8 live as U+DC80..U+DCFF. NativePath turns them back into bytes, DisplayPath shows them, and
 * the UTF-16LE pair carries them unchanged.
 */
#include "platform/text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace vl {

namespace {

// Guards g_codePageOverride, which SetAnsiCodePage writes and three readers take. An empty
// override means none is set.
std::mutex g_codePageMutex;
std::string g_codePageOverride;

// Converts with iconv; on an invalid or incomplete sequence emits `replacement` and skips one
// input unit, so every input converts. `replaced` tells whether that happened.
std::string Convert(const char* to, const char* from, const char* in, size_t inLen,
                    const std::string& replacement, size_t inUnit, bool* replaced = nullptr) {
    if (replaced) *replaced = false;
    std::string out;
    iconv_t cd = iconv_open(to, from);
    // An encoding iconv does not know gives an empty result marked as replaced. IsValidUtf8 then
    // answers false, and WideToCharset reports a loss.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (replaced) *replaced = true;
        return out;
    }
    char buffer[1024];
    char* src = const_cast<char*>(in);
    size_t left = inLen;
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof(buffer);
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r == static_cast<size_t>(-1)) {
            // E2BIG only means the 1024-byte buffer filled. src and left have already advanced, so
            // the loop goes on with an emptied buffer.
            if (errno == E2BIG) continue;
            // EILSEQ / EINVAL: replace one unit and go on.
            if (replaced) *replaced = true;
            out.append(replacement);
            // inUnit is 1 for byte input and sizeof(wchar_t) for wide input, so one whole
            // character is skipped. left bounds the skip at the end of the input.
            size_t skip = inUnit < left ? inUnit : left;
            src += skip;
            left -= skip;
            // Resets the converter's shift state, so the text after the skip starts from the
            // initial state.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* dst = buffer;
    size_t room = sizeof(buffer);
    // With no input, iconv writes whatever a stateful encoding needs to return to its initial
    // state.
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    iconv_close(cd);
    return out;
}

std::wstring ToWide(const char* codeset, const char* text, size_t length) {
    // The replacement must be in the output encoding, so U+FFFD goes in as the raw bytes of one
    // wchar_t.
    wchar_t rep = 0xFFFD;
    std::string bytes = Convert("WCHAR_T", codeset, text, length,
                                std::string(reinterpret_cast<const char*>(&rep), sizeof(rep)), 1);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

std::string FromWide(const char* codeset, const std::wstring& text, const std::string& rep,
                     bool* replaced = nullptr) {
    return Convert(codeset, "WCHAR_T", reinterpret_cast<const char*>(text.data()),
                   text.size() * sizeof(wchar_t), rep, sizeof(wchar_t), replaced);
}

// Bytes that are UTF-8 and not plain ASCII.
bool IsNonAsciiUtf8(const char* text, size_t length) {
    bool nonAscii = false;
    for (size_t i = 0; i < length && !nonAscii; ++i) nonAscii = static_cast<unsigned char>(text[i]) >= 0x80;
    if (!nonAscii) return false;
    bool replaced = false;
    Convert("WCHAR_T", "UTF-8", text, length, std::string(), 1, &replaced);
    return !replaced;
}

}  // namespace

void SetAnsiCodePage(const std::string& codeset) {
    std::lock_guard<std::mutex> lock(g_codePageMutex);
    g_codePageOverride = codeset;
}

std::string GetAnsiCodePage() {
    {
        std::lock_guard<std::mutex> lock(g_codePageMutex);
        if (!g_codePageOverride.empty()) return g_codePageOverride;
    }
    const char* env = std::getenv("VERSOLUNE_CODEPAGE");
    if (env && *env) return env;
    const char* cs = nl_langinfo(CODESET);
    if (!cs || !*cs) return "UTF-8";
    // The "C" locale reports ASCII, but names on this system are UTF-8 whatever the locale.
    std::string s = cs;
    if (s == "ANSI_X3.4-1968" || s == "ASCII") return "UTF-8";
    return s;
}

bool IsCodePageSet() {
    {
        std::lock_guard<std::mutex> lock(g_codePageMutex);
        if (!g_codePageOverride.empty()) return true;
    }
    const char* env = std::getenv("VERSOLUNE_CODEPAGE");
    return env && *env;
}

bool IsValidUtf8(const std::string& bytes) {
    bool replaced = false;
    Convert("WCHAR_T", "UTF-8", bytes.data(), bytes.size(), std::string(), 1, &replaced);
    return !replaced;
}

std::wstring CharsetToWide(const std::string& charset, const std::string& bytes) {
    if (charset.empty()) return AnsiToWide(bytes);
    if (bytes.empty()) return std::wstring();
    return ToWide(charset.c_str(), bytes.data(), bytes.size());
}

std::string WideToCharset(const std::string& charset, const std::wstring& text, bool* lossless) {
    bool replaced = false;
    std::string out = FromWide(charset.empty() ? GetAnsiCodePage().c_str() : charset.c_str(), text, "?", &replaced);
    if (lossless) *lossless = !replaced;
    return out;
}

std::wstring AnsiToWide(const char* text, size_t length) {
    if (!text || length == 0) return std::wstring();
    return ToWide(GetAnsiCodePage().c_str(), text, length);
}

std::wstring AnsiToWide(const std::string& text) { return AnsiToWide(text.data(), text.size()); }

std::string WideToAnsi(const std::wstring& text) {
    if (text.empty()) return std::string();
    return FromWide(GetAnsiCodePage().c_str(), text, "?");
}

std::string WideToAnsiOrUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    bool replaced = false;
    std::string out = FromWide(GetAnsiCodePage().c_str(), text, "?", &replaced);
    // If the code page is ISO-8859-1 and the text holds U+4E2D, the whole text comes back as
    // UTF-8, not only that character.
    return replaced ? WideToUtf8(text) : out;
}

std::wstring AnsiOrUtf8ToWide(const char* text, size_t length) {
    if (!text || length == 0) return std::wstring();
    // Bytes that are all ASCII, or that are not valid UTF-8, go to the code page. Only valid text
    // with some byte of 0x80 or above is read as UTF-8.
    if (IsNonAsciiUtf8(text, length)) return ToWide("UTF-8", text, length);
    return AnsiToWide(text, length);
}

std::wstring StationTextToWide(const std::string& text) {
    if (text.empty()) return std::wstring();
    {
        std::lock_guard<std::mutex> lock(g_codePageMutex);
        // The override is checked before the environment, as in GetAnsiCodePage. The locale's
        // codeset is never consulted here.
        if (!g_codePageOverride.empty()) return ToWide(g_codePageOverride.c_str(), text.data(), text.size());
    }
    const char* env = std::getenv("VERSOLUNE_CODEPAGE");
    if (env && *env) return ToWide(env, text.data(), text.size());
    bool replaced = false;
    Convert("WCHAR_T", "UTF-8", text.data(), text.size(), std::string(), 1, &replaced);
    return ToWide(replaced ? "WINDOWS-1252" : "UTF-8", text.data(), text.size());
}

size_t NextUtf8(const uint8_t* s, size_t n, size_t i, uint32_t& c) {
    c = s[i];
    size_t len;
    uint32_t min;
    if (c < 0x80) return 1;
    // The lead byte gives the length, the payload bits and the smallest code point that length may
    // hold. A continuation byte (0x80..0xBF) or a byte from 0xF8 up matches none and returns 0.
    if ((c & 0xE0) == 0xC0) { len = 2; c &= 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; c &= 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; c &= 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the input is rejected before any byte past n is read.
    if (i + len > n) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (s[i + k] & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so the result is 0.
    // IsUnicodeScalar rejects surrogates such as ED A0 80, and F5..F7 leads, which reach past
    // U+10FFFF.
    return c < min || !IsUnicodeScalar(c) ? 0 : len;
}

namespace {

// Only bytes 0x80..0xFF are ever stored as U+DC00 + byte, because every byte below 0x80 is a valid
// one-byte sequence.
constexpr uint32_t kRawByteBase = 0xDC00;
bool IsRawByte(uint32_t c) { return c >= kRawByteBase + 0x80 && c <= kRawByteBase + 0xFF; }

// UTF-8 to characters, a byte that begins no valid sequence to broken(byte).
template <class Broken>
std::wstring DecodeUtf8(const std::string& text, Broken broken) {
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0, n = text.size(); i < n;) {
        uint32_t c;
        const size_t len = NextUtf8(s, n, i, c);
        out.push_back(len ? static_cast<wchar_t>(c) : broken(s[i]));
        // After a broken byte only that byte is dropped, so a valid sequence right after it is
        // still decoded.
        i += len ? len : 1;
    }
    return out;
}

}  // namespace

// UTF-8 is converted here rather than through iconv: it is on every request path of the lyrics
// service, and each iconv conversion opens a converter under a lock of the C library.
std::wstring Utf8ToWide(const std::string& text) {
    // As iconv is used elsewhere: a byte that begins no valid sequence becomes U+FFFD.
    return DecodeUtf8(text, [](uint8_t) { return L'\xFFFD'; });
}

// Surrogates, raw path bytes U+DC80..U+DCFF among them, and values beyond U+10FFFF each become
// '?'. NativePath keeps the raw bytes instead.
std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (IsUnicodeScalar(c)) AppendUtf8(out, c);
        else out.push_back('?');
    }
    return out;
}

bool StripUtf8Bom(std::string& text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") != 0) return false;
    text.erase(0, 3);
    return true;
}

std::string NativePath(const std::wstring& path) {
    std::string out;
    out.reserve(path.size());
    for (wchar_t wc : path) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (IsRawByte(c)) out.push_back(static_cast<char>(c - kRawByteBase));
        else if (IsUnicodeScalar(c)) AppendUtf8(out, c);
        else out.push_back('?');
    }
    return out;
}

std::wstring WidePath(const std::string& path) {
    // The bytes caf E9 become L"caf\xDCE9", and NativePath gives the same four bytes back.
    return DecodeUtf8(path, [](uint8_t byte) { return static_cast<wchar_t>(kRawByteBase + byte); });
}

bool HasRawPathBytes(const std::wstring& path) {
    for (wchar_t wc : path)
        if (IsRawByte(static_cast<uint32_t>(wc))) return true;
    return false;
}

std::wstring DisplayPath(const std::wstring& path) {
    if (!HasRawPathBytes(path)) return path;
    std::wstring out;
    for (wchar_t wc : path) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (!IsRawByte(c)) {
            out.push_back(wc);
            continue;
        }
        const char byte = static_cast<char>(c - kRawByteBase);
        const std::wstring shown = CharsetToWide("WINDOWS-1252", std::string(1, byte));
        // Anything other than exactly one character that is not U+FFFD shows as U+FFFD. This
        // covers a byte that iconv's Windows-1252 leaves undefined.
        out += shown.size() == 1 && shown[0] != L'\xFFFD' ? shown : std::wstring(1, L'\xFFFD');
    }
    return out;
}

std::wstring Utf16LeToWide(const std::string& bytes, bool* clean) {
    std::wstring out;
    bool ok = true;
    const size_t n = bytes.size() / 2;
    out.reserve(n);
    auto unit = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * i])) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * i + 1])) << 8);
    };
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = unit(i);
        // A high surrogate followed by a low one is one character, and both units are consumed.
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00)));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out.push_back(static_cast<wchar_t>(u));  // a file name's own byte (see WidePath)
            ok = false;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(L'\xFFFD');
            ok = false;
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    if (bytes.size() % 2) {
        out.push_back(L'\xFFFD');
        ok = false;
    }
    if (clean) *clean = ok;
    return out;
}

// Every value below 0x10000 is written as one unit, lone surrogates included. Raw path bytes
// U+DC80..U+DCFF therefore come back as themselves through Utf16LeToWide.
std::string WideToUtf16Le(const std::wstring& text) {
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&](uint32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (wchar_t wc : text) {
        uint32_t c = static_cast<uint32_t>(wc);
        if (c < 0x10000) {
            put(c);
        } else if (c <= 0x10FFFF) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(0xFFFD);
        }
    }
    return out;
}


// For example, U+00E9 gives 0xC0 | (0xE9 >> 6) = C3, then 0x80 | 0x29 = A9.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool StrictUtf8ToWide(const char* p, size_t n, std::wstring& out) {
    // On false, out keeps the characters decoded before the failing one.
    out.clear();
    const auto* s = reinterpret_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n;) {
        uint32_t c;
        const size_t len = NextUtf8(s, n, i, c);
        // A NUL is refused as well as a broken sequence, so the result never holds an embedded
        // zero.
        if (!len || c == 0) return false;
        out.push_back(static_cast<wchar_t>(c));
        i += len;
    }
    return true;
}

int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

bool ParseHexBytes(const std::string& hex, uint8_t* out, size_t count) {
    // The length is checked before any byte is written. An empty string with a count of 0 returns
    // true.
    if (hex.size() != 2 * count) return false;
    for (size_t i = 0; i < count; ++i) {
        // Going through unsigned char stops a byte from 0x80 up from being sign-extended into a
        // negative wchar_t. Such a byte still maps to -1.
        const int high = HexDigitValue(static_cast<unsigned char>(hex[2 * i]));
        const int low = HexDigitValue(static_cast<unsigned char>(hex[2 * i + 1]));
        if (high < 0 || low < 0) return false;
        out[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

}  // namespace vl

/*
 * Decodes lyric file bytes to wide text. A UTF-16LE or UTF-8 byte-order mark decides first;
 * otherwise LyricFileCharset picks the encoding, and an empty charset means the code page.
 */
#include "lyrics/lyric_charset.h"

#include "platform/legacy_text.h"
#include "platform/text.h"

namespace vl {

std::string LyricFileCharset(const std::string& bytes) {
    // A set code page wins even over bytes that are valid UTF-8.
    if (IsCodePageSet()) return std::string();
    if (IsValidUtf8(bytes)) return "UTF-8";
    return DetectCharset(bytes);
}

LyricFileReading ReadLyricFile(const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return {Utf16LeToWide(bytes.substr(2, (bytes.size() - 2) & ~size_t{1})), false};
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return {Utf8ToWide(bytes.substr(3)), false};
    const std::string charset = LyricFileCharset(bytes);
    // inCodePage is true exactly when the charset is empty.
    return {CharsetToWide(charset, bytes), charset.empty()};
}

std::wstring LyricFileText(const std::string& bytes) { return ReadLyricFile(bytes).text; }

}  // namespace vl

#include "lyrics/lyric_charset.h"

#include <uchardet.h>

#include <memory>

#include "platform/text.h"

namespace vl {

std::string LyricFileCharset(const std::string& bytes) {
    if (IsCodePageSet()) return std::string();
    if (IsValidUtf8(bytes)) return "UTF-8";
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return std::string();
    uchardet_data_end(detector.get());
    std::string charset = uchardet_get_charset(detector.get());
    // Files called Latin-1 are written by Windows programs: its code page adds the quotes,
    // dashes and euro sign in the range Latin-1 leaves to control characters.
    if (charset == "ISO-8859-1") charset = "WINDOWS-1252";
    if (charset == "ASCII") charset = "UTF-8";
    return charset;
}

std::wstring LyricFileText(const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return Utf16LeToWide(bytes.substr(2, (bytes.size() - 2) & ~size_t{1}));
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return Utf8ToWide(bytes.substr(3));
    return CharsetToWide(LyricFileCharset(bytes), bytes);
}

}  // namespace vl

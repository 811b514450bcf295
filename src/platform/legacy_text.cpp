#include "platform/legacy_text.h"

#include <uchardet.h>

#include <memory>
#include <type_traits>

#include "platform/text.h"

namespace vl {

namespace {

// Latin-1 text has its accented letters alone or in pairs among plain ones; Cyrillic, Greek
// and the CJK code pages read as Latin-1 give long runs of them, and the DBCS ones use bytes
// Windows-1252 leaves undefined.
bool PlausiblyLatin1(const std::string& bytes) {
    size_t run = 0, high = 0, plain = 0;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) return false;
        if (b >= 0x80) {
            ++high;
            if (++run >= 3) return false;
        } else {
            run = 0;
            if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') ++plain;
        }
    }
    return high <= plain;
}

bool IsLatinName(const std::string& charset) {
    return charset.empty() || charset == "ASCII" || charset == "UTF-8" || charset == "ISO-8859-1" ||
           charset == "WINDOWS-1252" || charset == "ISO-8859-15";
}

// Whether every byte above ASCII starts a pair whose lead and trail lie in the given ranges.
bool AllPairs(const std::string& bytes, unsigned char leadLow, unsigned char leadHigh, bool asciiTrail) {
    bool any = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) continue;
        if (lead < leadLow || lead > leadHigh || i + 1 >= bytes.size()) return false;
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (!(trail >= 0xA1 && trail <= 0xFE) && !(asciiTrail && trail >= 0x40 && trail <= 0x7E)) return false;
        any = true;
    }
    return any;
}

// A few Chinese characters give libuchardet too little to go on: pairs that are all GB2312
// symbols or Hanzi read as GB18030, else pairs that are all Big5 as Big5.
std::string ChineseGuess(const std::string& bytes) {
    if (AllPairs(bytes, 0xB0, 0xF7, false) || AllPairs(bytes, 0xA1, 0xA3, false)) return "GB18030";
    if (AllPairs(bytes, 0xA1, 0xF9, true)) return "BIG5";
    return std::string();
}

}  // namespace

std::string DetectCharset(const std::string& bytes) {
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

std::string TagTextCharset(const std::string& bytes) {
    if (IsCodePageSet()) return std::string();
    if (IsValidUtf8(bytes)) return "UTF-8";
    if (PlausiblyLatin1(bytes)) return "WINDOWS-1252";
    const std::string found = DetectCharset(bytes);
    if (!IsLatinName(found)) return found;
    const std::string chinese = ChineseGuess(bytes);
    return chinese.empty() ? "WINDOWS-1252" : chinese;
}

std::wstring TagTextToWide(const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    return CharsetToWide(TagTextCharset(bytes), bytes);
}

}  // namespace vl

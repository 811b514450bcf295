/*
 * Rewrites text so that a terminal prints it literally. ASCII is copied byte by byte, with the
 * backslash, newline, return, tab and other controls escaped. Each non-ASCII sequence is decoded
 * with NextUtf8, so valid characters stay whole and everything else is escaped.
 */
#include "platform/printable_text.h"

#include <cstdio>

#include "platform/text.h"

namespace vl {

namespace {

void AppendHex(std::string& out, const char* form, unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, form, value);
    out += buf;
}

}  // namespace

std::string PrintableText(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            if (b == '\\') out += "\\\\";
            else if (b == '\n') out += "\\n";
            else if (b == '\r') out += "\\r";
            else if (b == '\t') out += "\\t";
            else if (b < 0x20 || b == 0x7F) AppendHex(out, "\\x%02x", b);
            else out += static_cast<char>(b);
            ++i;
            continue;
        }
        uint32_t c = 0;
        const size_t length = NextUtf8(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), i, c);
        // A byte that starts no valid sequence is shown alone, so 0xFF becomes \xff, and decoding
        // resumes at the next byte.
        if (length == 0) {
            AppendHex(out, "\\x%02x", b);
            ++i;
        } else {
            if (c < 0xA0) AppendHex(out, "\\u%04x", c);
            else out.append(utf8, i, length);
            i += length;
        }
    }
    return out;
}

// NativePath keeps the bytes of a file name that are not UTF-8, which then show as \xNN.
std::string PrintableText(const std::wstring& text) { return PrintableText(NativePath(text)); }

}  // namespace vl

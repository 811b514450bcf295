/*
 * Writes a UTF-8 string as a quoted JSON string: the quote, the backslash and every byte below
 * 0x20 are escaped, and all other bytes, multi-byte UTF-8 included, pass through unchanged.
 */
#include "platform/json_writer.h"

#include <cstdio>

namespace vl {

void AppendJsonString(std::string& out, const std::string& utf8) {
    out += '"';
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof(esc), "\\u%04x", c);
                out += esc;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

}  // namespace vl

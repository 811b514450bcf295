/*
 * Builds the song-naming part of an LRCLIB JSON object as UTF-8 text: each name is converted from
 * wide text and escaped by AppendJsonString, and the duration is printed with three decimals.
 */
#include "lyrics/lrclib_record.h"

#include <cstdio>

#include "platform/json_writer.h"
#include "platform/text.h"

namespace vl {

std::string LrclibNameFields(const std::wstring& track, const std::wstring& artist, const std::wstring& album,
                             double duration) {
    std::string out = "\"trackName\":";
    AppendJsonString(out, WideToUtf8(track));
    out += ",\"artistName\":";
    AppendJsonString(out, WideToUtf8(artist));
    out += ",\"albumName\":";
    AppendJsonString(out, WideToUtf8(album));
    out += ",\"duration\":";
    // A negative or NaN duration means unknown and becomes null. Zero is sent as 0.000, and 215.5
    // as 215.500.
    if (duration >= 0) {
        char number[32];
        std::snprintf(number, sizeof(number), "%.3f", duration);
        out += number;
    } else {
        out += "null";
    }
    return out;
}

}  // namespace vl

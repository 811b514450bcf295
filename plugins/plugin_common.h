#pragma once
// What the shipped plug-ins share (header-only: a plug-in links nothing of the player).
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

#include "versolune_plugin.h"

// A path as the player passes it (wide) in UTF-8, as the C library and the codecs open it.
inline std::string PathToUtf8(const wchar_t* path) {
    std::string out;
    for (const wchar_t* p = path; p && *p; ++p) {
        const uint32_t c = static_cast<uint32_t>(*p);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// text into a fixed array of capacity characters, cut to fit, always terminated.
inline void PutWide(wchar_t* dest, size_t capacity, std::wstring_view text) {
    const size_t n = std::min(text.size(), capacity - 1);
    std::wmemcpy(dest, text.data(), n);
    dest[n] = 0;
}

// The stream functions of a plug-in without VL_CAP_STREAMS: present, as the record requires,
// and never called by the player.
inline int32_t NoOpenStream(const uint8_t*, int32_t, VlStreamInfo*) { return 0; }
inline int32_t NoDecodeStream(const uint8_t*, int32_t, int32_t* consumed, VlWaveHeader*) {
    if (consumed) *consumed = 0;
    return -1;
}
inline void NoCloseStream() {}

#pragma once
// What the shipped plug-ins share (header-only: a plug-in links nothing of the player).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <string_view>

#include "versolune_plugin.h"

// The extension of a path in lower case, empty when it has none.
inline std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

inline bool OneOf(const std::string& value, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&value](const char* item) { return value == item; });
}

// A path as the player passes it (wide) in the bytes the C library and the codecs open: UTF-8,
// and U+DC80..U+DCFF back to the byte of a name that was not UTF-8.
inline std::string PathToUtf8(const wchar_t* path) {
    std::string out;
    for (const wchar_t* p = path; p && *p; ++p) {
        const uint32_t c = static_cast<uint32_t>(*p);
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out += static_cast<char>(c - 0xDC00);
        } else if (c < 0x80) {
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

#include "ui/stream_song.h"

#include <cwctype>

namespace vl {

namespace {

std::wstring Trimmed(const std::wstring& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::iswspace(s[a])) ++a;
    while (b > a && std::iswspace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

}  // namespace

StreamSong SplitStreamTitle(const std::wstring& text) {
    const std::wstring whole = Trimmed(text);
    const size_t dash = whole.find(L" - ");
    if (dash != std::wstring::npos) {
        StreamSong song{Trimmed(whole.substr(0, dash)), Trimmed(whole.substr(dash + 3))};
        if (!song.artist.empty() && !song.title.empty()) return song;
    }
    return {std::wstring(), whole};
}

}  // namespace vl

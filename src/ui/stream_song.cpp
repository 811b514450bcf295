/*
 * Splits a station's song text around its first spaced dash, falling back to the whole trimmed
 * text as the title.
 */
#include "ui/stream_song.h"

#include "platform/trimmed_text.h"

namespace vl {

StreamSong SplitStreamTitle(const std::wstring& text) {
    const std::wstring whole = Trimmed(text);
    const size_t dash = whole.find(L" - ");
    if (dash != std::wstring::npos) {
        StreamSong song{Trimmed(whole.substr(0, dash)), Trimmed(whole.substr(dash + 3))};
        // " - Song" leaves the artist empty, so it falls through to the whole text.
        if (!song.artist.empty() && !song.title.empty()) return song;
    }
    return {std::wstring(), whole};
}

}  // namespace vl

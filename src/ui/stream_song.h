#pragma once
// The song a station says it plays: its titles come as "Artist - Title" (ICY StreamTitle, and
// the artist and title comments of an Ogg stream joined so), or as a title alone.
#include <string>

namespace vl {

struct StreamSong {
    std::wstring artist;  // empty when the text has no "Artist - " before the title
    std::wstring title;
};

// Split at the first " - " (a title may carry one of its own: "Song - Live"); a text with
// nothing on one side of it is a title alone. Both parts trimmed.
StreamSong SplitStreamTitle(const std::wstring& text);

}  // namespace vl

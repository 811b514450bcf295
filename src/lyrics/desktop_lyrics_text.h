#pragma once
// What the desktop lyrics show at a play position: the current line, the text under it (the
// line's second-language text, else its reading in Latin letters, else the next line) and how much of the line is sung.
//
// The current line is the one whose tag is the last at or before the position: the comparison
// Locate and the line timer make, so the floating line changes with the lyric panes. Before the
// first line that line shows with nothing of it sung (tag -1); for lyrics without times or no
// lyrics at all, the title and the artist show.
//
// The sung part: for a line with word times, the words started so far plus the running word's
// share of its time, in characters of the text; else the line's share of the time up to the
// next tag (the last line: up to the track's end, when that is known).
//
// Thread: whatever thread owns the model.
#include <string>
#include <vector>

#include "lyrics/lyrics_model.h"

namespace vl {

struct DesktopLyricsText {
    std::wstring text;          // the line (or the title)
    std::wstring below;         // shown under it; empty for one line
    bool belowIsSecond = false; // below is the line's second-language text
    bool isLyric = false;       // text is a timed lyric line (false: title and artist)
    int tag = -1;               // the current tag, -1 when no line is current
    // The sung part. With word times it is counted in characters of text (fractional within
    // the running word); without, it is a share of the line's width. 0 .. 1 or 0 .. length.
    bool byCharacters = false;
    double sung = 0.0;
    // True while the fill still moves at this position (the line is being sung).
    bool filling = false;

    bool operator==(const DesktopLyricsText& o) const {
        return text == o.text && below == o.below && isLyric == o.isLyric && tag == o.tag &&
               byCharacters == o.byCharacters && sung == o.sung;
    }
    bool operator!=(const DesktopLyricsText& o) const { return !(*this == o); }
};

struct DesktopLyricsSource {
    const LyricsModel* lyrics = nullptr;  // null = no lyrics
    std::wstring title;
    std::wstring artist;
    double lengthSeconds = 0.0;  // 0 = unknown (a stream)
    bool twoLines = true;
    // Readings in Latin letters by line index, shown below a line without a second text.
    const std::vector<std::wstring>* readings = nullptr;
};

// The text and fill at position p (seconds).
DesktopLyricsText ComposeDesktopLyrics(const DesktopLyricsSource& source, double p);

}  // namespace vl

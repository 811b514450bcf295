#pragma once
// The lyrics following the song, as both layouts of the window run it: at each position check
// (the window's tick, and the moment the lyrics' clock says a line or word is due) the song's
// lines are located at the lyrics' position (the engine's plus the offset of all songs), the
// panes are drawn again when what they show changed, the clock is anchored there and aimed at
// the next tag, and each change of the current line is reported (--print-lyrics).
//
// It reads the engine, the lyrics, the settings and the clock from the PlayerCore and tells the
// panes' view what to draw; what else a position check does (the A-B range, the desktop lyrics)
// stays the window's.
//
// Threads: user-interface thread only.
#include <functional>

#include "lyrics/lyric_line_printer.h"

namespace vl {

class LyricsPanesView;
class LyricsSettings;
class PlayerCore;

class LyricsFollower {
public:
    LyricsFollower(PlayerCore& core, LyricsPanesView& panes);

    // A position check at ms (the engine's position): true when the lyrics were located there
    // (the position moved, a song is open and the lyrics are shown).
    bool Check(int ms);
    // A reading of the engine's position (ms): the clock is anchored there and aimed, and the
    // panes' glide starts or stops with the play state.
    void Note(int ms);
    // The clock aimed at the next line or word of the shown lyrics (none when hidden).
    void Aim();
    // Other lines, or the same ones moved: the next check locates them afresh (also while
    // paused), draws the panes whatever line it finds and reports the line again.
    void Forget();
    // The lines are laid out anew (another height, font or mode): the next check locates them
    // afresh.
    void Relocate() { checkedPosition = -1000.0; }
    // The offset of all songs (ms, > 0: lines earlier), added to the engine's position wherever
    // the lyrics are timed.
    int AllSongsOffsetMs() const;

    // Called on each change of the current line: engine position in ms.
    std::function<void(int positionMs, const VisibleLine& line)> onLyricLine;
    // Seconds: the position of the last check (-1000 before the first, and after Forget).
    double checkedPosition = -1000.0;

private:
    const LyricsSettings* Settings() const;
    // After the lyrics were located at p: whether the panes show anything else now (another
    // line, its tag reached, scrolling lines without a glide to move them).
    bool PanesChanged(double p);
    void ReportLine(int positionMs);

    PlayerCore& core;
    LyricsPanesView& panes;
    int drawnTag = -1;  // the current tag the panes were last drawn for
    LyricLineTracker reported;
};

}  // namespace vl

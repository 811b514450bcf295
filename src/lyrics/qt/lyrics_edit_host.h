#pragma once
// What the sync editor asks of the window whose lyric panes show the lines it edits, beside
// what every face gives (PlayerWindow): the offsets the lines are shown with, and a fresh look
// at the lyrics model after the editor changed it in place.
//
// Threads: the window's thread only.
#include <QString>

namespace vl {

class LyricsEditHost {
public:
    // The offsets the lines are shown with, for people ("Lyrics +0.3 s, all songs -0.25 s").
    virtual QString LyricsOffsetText() const = 0;
    // The lyrics model changed in place: located afresh and repainted at once.
    virtual void OnLyricsEdited() = 0;

protected:
    ~LyricsEditHost() = default;
};

}  // namespace vl

#pragma once
// The lyrics' clock, which the panes of both layouts and the desktop lyrics run on: where the
// lyrics are between the window's position checks (the last reading, advanced by the monotonic
// clock while the song plays), and a single-shot timer aimed at the moment the next tag or word
// is due, so that lines change on their tags rather than at the next check.
//
// Threads: the window's thread only.
#include <QTimer>

#include <functional>

#include "lyrics/line_timer.h"

namespace vl {

class LyricsClock {
public:
    // due runs when the next line or word is due (the owner checks the position then).
    explicit LyricsClock(std::function<void()> due);
    // A reading of the lyrics' position (ms: the engine's, with the offset of all songs).
    void Anchor(int lyricsMs, bool playing);
    // The timer aimed at the next line or word of the lyrics; null: nothing is due.
    void Aim(const LyricsModel* lyrics);
    void Stop() { dueTimer.stop(); }
    bool IsPlaying() const { return timer.IsPlaying(); }
    // The position now (ms).
    double Position() const;
    // The last reading (ms).
    int LastReading() const { return reading; }

private:
    LineTimer timer;
    QTimer dueTimer;
    int reading = 0;
};

}  // namespace vl

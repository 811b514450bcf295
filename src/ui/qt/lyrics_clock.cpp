#include "ui/qt/lyrics_clock.h"

#include <utility>

#include "platform/clock.h"

namespace vl {

LyricsClock::LyricsClock(std::function<void()> due) {
    dueTimer.setTimerType(Qt::PreciseTimer);
    dueTimer.setSingleShot(true);
    QObject::connect(&dueTimer, &QTimer::timeout, [due = std::move(due)] { due(); });
}

void LyricsClock::Anchor(int lyricsMs, bool playing) {
    reading = lyricsMs;
    timer.Anchor(lyricsMs, GetTickCount(), playing);
}

void LyricsClock::Aim(const LyricsModel* lyrics) {
    LineTimer::Due due;
    if (lyrics) due = timer.NextDue(*lyrics, GetTickCount());
    if (due.Any()) dueTimer.start(due.delayMs);
    else dueTimer.stop();
}

double LyricsClock::Position() const { return timer.PositionAt(GetTickCount()); }

}  // namespace vl

/*
 * Left compares a reported position with the last told one, run on by the clock, and re-anchors on
 * a miss.
 */
#include "ui/position_watch.h"

namespace vl {

void PositionWatch::Reset(int64_t positionUs, int64_t clockMs, bool running) {
    positionUs_ = positionUs;
    clockMs_ = clockMs;
    running_ = running;
}

bool PositionWatch::Left(int64_t positionUs, int64_t clockMs) {
    // Told 5000000 us at 1000 ms while running: at 1500 ms it expects 5500000.
    const int64_t reckoned = positionUs_ + (running_ ? (clockMs - clockMs_) * 1000 : 0);
    const int64_t off = positionUs - reckoned;
    if (off <= kSlackUs && off >= -kSlackUs) return false;
    Reset(positionUs, clockMs, running_);
    return true;
}

}  // namespace vl

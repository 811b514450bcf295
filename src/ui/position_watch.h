#pragma once
// What a desktop client makes of the play position: it is told the position once and runs it on
// with its own clock while the player plays. The watch says when the real position has left
// that reckoning by more than the slack (the output fell behind under load, a seek by key or
// A-B loop), so that the client can be told again; from then on it reckons from there.
#include <cstdint>

namespace vl {

class PositionWatch {
public:
    static constexpr int64_t kSlackUs = 100000;

    // The client was told positionUs at clockMs, running with the clock or standing still.
    void Reset(int64_t positionUs, int64_t clockMs, bool running);
    // True when positionUs at clockMs is more than the slack away from the reckoning; the
    // reckoning then starts again from it.
    bool Left(int64_t positionUs, int64_t clockMs);

private:
    int64_t positionUs_ = 0;
    int64_t clockMs_ = 0;
    bool running_ = false;
};

}  // namespace vl

#pragma once
// At most `most` events per key within a sliding window of time: failed logins by address and by
// account, publishes by account. Keys whose events have all left the window are forgotten.
//
// Threads: any number at once.
#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vl::lyricsd {

class RateWindow {
public:
    using Clock = std::chrono::steady_clock;
    // most: at least 1.
    RateWindow(size_t most, Clock::duration window) : most_(std::max<size_t>(1, most)), window_(window) {}
    // Whole seconds (at least 1) until the key may have another event; 0 when it may now.
    long Wait(const std::string& key, Clock::time_point now = Clock::now());
    void Add(const std::string& key, Clock::time_point now = Clock::now());

private:
    void Forget(Clock::time_point now);

    const size_t most_;
    const Clock::duration window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> events_;
    size_t addsSinceForget_ = 0;
};

}  // namespace vl::lyricsd

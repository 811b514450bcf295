/*
 * Keeps, per key, the times of its latest `most` events, oldest first. Wait first drops those
 * older than the window. Add records one event, and every 1024 adds it sweeps out keys whose
 * newest event has left the window.
 */
#include "lyricsd/rate_window.h"

#include <algorithm>

namespace vl::lyricsd {

long RateWindow::Wait(const std::string& key, Clock::time_point now) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = events_.find(key);
    if (it == events_.end()) return 0;
    std::deque<Clock::time_point>& times = it->second;
    while (!times.empty() && now - times.front() >= window_) times.pop_front();
    if (times.size() < most_) return 0;
    // The oldest event that still counts leaves the window then.
    const auto left = times[times.size() - most_] + window_ - now;
    return std::max(1L, static_cast<long>(std::chrono::ceil<std::chrono::seconds>(left).count()));
}

void RateWindow::Add(const std::string& key, Clock::time_point now) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::deque<Clock::time_point>& times = events_[key];
    times.push_back(now);
    // Only the last `most` events can decide a wait.
    while (times.size() > most_) times.pop_front();
    if (++addsSinceForget_ >= 1024) Forget(now);
}

void RateWindow::Forget(Clock::time_point now) {
    addsSinceForget_ = 0;
    for (auto it = events_.begin(); it != events_.end();) {
        if (it->second.empty() || now - it->second.back() >= window_) it = events_.erase(it);
        else ++it;
    }
}

}  // namespace vl::lyricsd

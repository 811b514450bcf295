#pragma once
// How many requests may be at a provider at once, shared by every lookup that asks it: at most
// kMostAtOnce each, fewer after the provider refused one as too many (HTTP 429), and none while
// it asked to be left alone (its Retry-After). Thread-safe; a waiter gives up when its cancel
// flag is set (looked at every 50 ms).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace vl {

class ProviderGate {
public:
    static constexpr int kMostAtOnce = 4;
    // The longest pause a refusal may ask for; a longer Retry-After is taken as this.
    static constexpr double kLongestPauseSeconds = 120.0;

    explicit ProviderGate(int mostAtOnce = kMostAtOnce);

    // Waits for a place at the provider of this index; false when cancelled first.
    bool Enter(size_t provider, const std::atomic<bool>& cancelled);
    void Leave(size_t provider);
    // The request in progress (entered, not yet left) was refused: nothing more is sent to the
    // provider for seconds, and from now on one fewer at once than were in progress (at least 1).
    void Refused(size_t provider, double seconds);

    int AtOnce(size_t provider) const;

private:
    using Clock = std::chrono::steady_clock;
    struct Provider {
        int inFlight = 0;
        int limit = 0;
        Clock::time_point pausedUntil{};
    };
    Provider& Slot(size_t provider);

    const int most_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Provider> providers_;
};

}  // namespace vl

/*
 * Keeps one record per provider index, made on first use with nothing in flight and the full
 * limit, all of them guarded by one mutex. Enter blocks on a condition variable until the provider
 * is neither paused nor full, then takes a place. Leave frees that place and wakes every waiter.
 * Refused lowers the limit and moves the end of the pause later.
 */
#include "lyrics/provider_gate.h"

#include <algorithm>

namespace vl {

namespace {

constexpr auto kCancelLook = std::chrono::milliseconds(50);

}  // namespace

ProviderGate::ProviderGate(int mostAtOnce) : most_(std::max(1, mostAtOnce)) {}

ProviderGate::Provider& ProviderGate::Slot(size_t provider) {
    if (providers_.size() <= provider) providers_.resize(provider + 1, Provider{0, most_, {}});
    return providers_[provider];
}

bool ProviderGate::Enter(size_t provider, const std::atomic<bool>& cancelled) {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (cancelled) return false;
        Provider& p = Slot(provider);
        const Clock::time_point now = Clock::now();
        if (now < p.pausedUntil) {
            // Never waits past 50 ms, so the cancel flag is looked at again even if the pause is
            // long.
            changed_.wait_until(hold, std::min(p.pausedUntil, now + kCancelLook));
        } else if (p.inFlight >= p.limit) {
            changed_.wait_for(hold, kCancelLook);
        } else {
            ++p.inFlight;
            return true;
        }
    }
}

void ProviderGate::Leave(size_t provider) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        Provider& p = Slot(provider);
        if (p.inFlight > 0) --p.inFlight;
    }
    changed_.notify_all();
}

void ProviderGate::Refused(size_t provider, double seconds) {
    std::lock_guard<std::mutex> hold(lock_);
    Provider& p = Slot(provider);
    // Example: limit 4 with 3 in flight becomes 2, and with 1 in flight it stays 1; nothing here
    // ever raises a limit again.
    p.limit = std::max(1, std::min(p.limit, p.inFlight - 1));
    const double pause = std::clamp(seconds, 0.0, kLongestPauseSeconds);
    const Clock::time_point until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pause));
    p.pausedUntil = std::max(p.pausedUntil, until);
}

int ProviderGate::AtOnce(size_t provider) const {
    std::lock_guard<std::mutex> hold(lock_);
    return provider < providers_.size() ? providers_[provider].limit : most_;
}

}  // namespace vl

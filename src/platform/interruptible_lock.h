#pragma once
// A re-entrant lock that a thread can wait for on a condition: LockUnless gives up as soon as
// the caller's own test holds. It is for a lock whose holder may wait for the waiting thread
// to end (the engine's Stop holds its lock while it joins the decode thread; the output's close
// holds its device lock while it joins the feeder): that thread waits for "the lock, or being
// told to stop", and the holder calls Interrupt after setting what the test reads.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vl {

class InterruptibleLock {
public:
    InterruptibleLock() = default;
    InterruptibleLock(const InterruptibleLock&) = delete;
    InterruptibleLock& operator=(const InterruptibleLock&) = delete;

    void lock() { LockUnless([] { return false; }); }
    void unlock() {
        std::lock_guard<std::mutex> guard(mutex_);
        if (--depth_ == 0) {
            owner_ = std::thread::id();
            free_.notify_all();
        }
    }
    // Takes the lock, unless giveUp() holds before it is free: false then. giveUp is tested
    // again whenever the lock is released or Interrupt is called.
    template <class GiveUp>
    bool LockUnless(GiveUp giveUp) {
        std::unique_lock<std::mutex> guard(mutex_);
        const std::thread::id me = std::this_thread::get_id();
        free_.wait(guard, [&] { return depth_ == 0 || owner_ == me || giveUp(); });
        if (depth_ > 0 && owner_ != me) return false;
        owner_ = me;
        ++depth_;
        return true;
    }
    // Takes the lock only when it is free (or already this thread's).
    bool try_lock() {
        std::lock_guard<std::mutex> guard(mutex_);
        const std::thread::id me = std::this_thread::get_id();
        if (depth_ > 0 && owner_ != me) return false;
        owner_ = me;
        ++depth_;
        return true;
    }
    // Wakes the LockUnless waiters to test their condition again: call it after changing what
    // they test.
    void Interrupt() {
        { std::lock_guard<std::mutex> guard(mutex_); }
        free_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable free_;
    std::thread::id owner_;
    int depth_ = 0;
};

}  // namespace vl

/*
 * Posters copy messages into a fixed ring under ringLock_, and the relay's thread, or a Flush,
 * drains the ring to the sink under handLock_. Taking holds ringLock_ for one message at a time,
 * so a slow sink never holds up a poster, while handLock_ keeps deliveries in posting order.
 */
#include "platform/message_relay.h"

namespace vl {

MessageRelay::MessageRelay(unsigned latestOnly) : latestOnly_(latestOnly), thread_([this] { Run(); }) {}

MessageRelay::~MessageRelay() {
    {
        std::lock_guard<std::mutex> lock(ringLock_);
        ending_ = true;
    }
    posted_.notify_one();
    thread_.join();
    // Run returns as soon as ending_ is set, even with messages still queued, so this Flush hands
    // those on after the thread has gone.
    Flush();
}

void MessageRelay::SetSink(MessageSink* sink) {
    std::lock_guard<std::mutex> hand(handLock_);
    HandOn();
    sink_ = sink;
}

void MessageRelay::Post(unsigned message, uintptr_t wParam, intptr_t lParam) {
    {
        std::unique_lock<std::mutex> lock(ringLock_);
        if (count_ > 0 && message == latestOnly_) {
            Message& last = ring_[(first_ + count_ - 1) % kCapacity];
            if (last.message == message) {
                last.wParam = wParam;
                last.lParam = lParam;
                return;  // the relay is awake already: the message it waits to hand on is this one
            }
        }
        // Blocks while the ring is full, until a Take frees a place.
        room_.wait(lock, [this] { return count_ < kCapacity; });
        ring_[(first_ + count_) % kCapacity] = {message, wParam, lParam};
        ++count_;
    }
    posted_.notify_one();
}

void MessageRelay::Flush() {
    std::lock_guard<std::mutex> hand(handLock_);
    HandOn();
}

bool MessageRelay::Take(Message& out) {
    {
        std::lock_guard<std::mutex> lock(ringLock_);
        if (count_ == 0) return false;
        out = ring_[first_];
        first_ = (first_ + 1) % kCapacity;
        --count_;
    }
    // notify_all, since several posters may be waiting for room at once.
    room_.notify_all();
    return true;
}

void MessageRelay::HandOn() {
    Message m;
    while (Take(m))
        if (sink_) sink_->Post(m.message, m.wParam, m.lParam);
}

void MessageRelay::Run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(ringLock_);
            posted_.wait(lock, [this] { return count_ > 0 || ending_; });
            if (ending_) return;
        }
        std::lock_guard<std::mutex> hand(handLock_);
        HandOn();
    }
}

}  // namespace vl

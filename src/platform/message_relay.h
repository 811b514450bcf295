#pragma once
// Carries posted messages from a thread that must not allocate (the decode thread while it
// plays) to a MessageSink that may (a window's posted events, a growing queue).
//
// Post copies the message into a ring made once with the relay and wakes the relay's own
// thread, which hands the messages on to the sink in the order they were posted. Post allocates
// nothing and holds the ring's lock only to copy one message. A message of the number given as
// `latestOnly` (the peak meter's, where only the newest value counts) replaces one of its kind
// still waiting at the end of the ring, so a stream of them takes one place. When the ring is
// full a poster waits until the relay has made room: no message is ever dropped. With the decode
// thread's few other messages a track, the ring fills only when the sink stops taking messages,
// and then a poster waits as it would on a sink that blocks.
//
// Threads: Post, Flush and SetSink from any thread. The sink is called on the relay's thread,
// or on the thread of a Flush, one message at a time and never from two threads at once.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/message_sink.h"

namespace vl {

class MessageRelay final : public MessageSink {
public:
    static constexpr size_t kCapacity = 64;

    explicit MessageRelay(unsigned latestOnly = 0);
    // Hands on what is still queued, then ends the relay's thread.
    ~MessageRelay() override;
    MessageRelay(const MessageRelay&) = delete;
    MessageRelay& operator=(const MessageRelay&) = delete;

    // Where messages go from now on (null: nowhere). What was posted before goes to the sink it
    // was posted for, and none goes there once this returns.
    void SetSink(MessageSink* sink);
    void Post(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    // Hands on every message posted before the call, on the calling thread, before it returns.
    void Flush();

private:
    void Run();
    // Takes the oldest message; false when the ring is empty.
    bool Take(Message& out);
    // Hands on what is queued; handLock_ held.
    void HandOn();

    const unsigned latestOnly_;
    std::mutex ringLock_;
    std::condition_variable posted_;  // a message came, or the relay ends
    std::condition_variable room_;    // a message left the ring
    std::array<Message, kCapacity> ring_{};
    size_t first_ = 0;
    size_t count_ = 0;
    bool ending_ = false;
    // Held while a message is taken and handed on, so that messages reach the sink in order.
    std::mutex handLock_;
    MessageSink* sink_ = nullptr;  // guarded by handLock_
    std::thread thread_;
};

}  // namespace vl

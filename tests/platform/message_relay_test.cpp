// The relay between the decode thread and the window: order, nothing lost when its ring is full,
// the peak meter's messages folded while they wait, and Flush and SetSink done when they return.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/message_relay.h"

namespace vl {
namespace {

// Keeps every message; while held, the first Post waits (in the relay's thread) until released.
class HeldSink : public MessageSink {
public:
    void Post(unsigned message, uintptr_t wParam, intptr_t lParam) override {
        std::unique_lock<std::mutex> lock(mutex_);
        got_.push_back({message, wParam, lParam});
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
    }
    void Hold() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = true;
        entered_ = false;
    }
    // Waits until a Post is held in the sink.
    void WaitEntered() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    std::vector<Message> Got() {
        std::lock_guard<std::mutex> lock(mutex_);
        return got_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool entered_ = false;
    std::vector<Message> got_;
};

constexpr unsigned kLatestOnly = 7;

TEST(MessageRelay, AFullRingMakesPostersWaitAndLosesNothing) {
    HeldSink sink;
    MessageRelay relay(kLatestOnly);
    relay.SetSink(&sink);
    sink.Hold();
    relay.Post(1, 0, -1);
    sink.WaitEntered();
    // Two posters, each far more messages than the ring holds, while the sink takes none.
    constexpr uintptr_t kEach = 3 * MessageRelay::kCapacity;
    std::vector<std::thread> posters;
    for (unsigned poster = 2; poster <= 3; ++poster)
        posters.emplace_back([&relay, poster] {
            for (uintptr_t i = 0; i < kEach; ++i) relay.Post(poster, i, 0);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sink.Release();
    for (std::thread& t : posters) t.join();
    relay.Flush();
    const std::vector<Message> got = sink.Got();
    ASSERT_EQ(got.size(), 1 + 2 * kEach);
    uintptr_t next[4] = {};
    for (const Message& m : got) {
        if (m.message == 1) continue;
        ASSERT_TRUE(m.message == 2 || m.message == 3);
        EXPECT_EQ(m.wParam, next[m.message]++) << "poster " << m.message;
    }
}

TEST(MessageRelay, WaitingPeakMessagesKeepOnlyTheNewestInTheirPlace) {
    HeldSink sink;
    MessageRelay relay(kLatestOnly);
    relay.SetSink(&sink);
    sink.Hold();
    relay.Post(1, 0, 0);
    sink.WaitEntered();
    const Message posted[] = {{2, 0, 0},           {kLatestOnly, 1, 10}, {kLatestOnly, 2, 20}, {3, 0, 0},
                              {kLatestOnly, 3, 30}, {kLatestOnly, 4, 40}, {4, 0, 0}};
    for (const Message& m : posted) relay.Post(m.message, m.wParam, m.lParam);
    sink.Release();
    relay.Flush();
    const std::vector<Message> got = sink.Got();
    const Message expected[] = {{1, 0, 0}, {2, 0, 0}, {kLatestOnly, 2, 20}, {3, 0, 0}, {kLatestOnly, 4, 40}, {4, 0, 0}};
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].message, expected[i].message);
        EXPECT_EQ(got[i].wParam, expected[i].wParam);
        EXPECT_EQ(got[i].lParam, expected[i].lParam);
    }
}

TEST(MessageRelay, FlushAndSetSinkHandOnBeforeTheyReturn) {
    MessageQueue first, second;
    {
        MessageRelay relay;
        relay.SetSink(&first);
        for (unsigned i = 1; i <= 20; ++i) relay.Post(i, i, 0);
        relay.Flush();
        EXPECT_EQ(first.Size(), 20u);
        relay.Post(21, 0, 0);
        relay.SetSink(&second);  // the message posted for the first window reaches it
        EXPECT_EQ(first.Size(), 21u);
        relay.Post(22, 0, 0);
        relay.SetSink(nullptr);
        relay.Post(23, 0, 0);
    }
    EXPECT_EQ(first.Size(), 21u);
    Message m;
    ASSERT_TRUE(second.Get(m, 0));
    EXPECT_EQ(m.message, 22u);
    EXPECT_EQ(second.Size(), 0u);
}

}  // namespace
}  // namespace vl

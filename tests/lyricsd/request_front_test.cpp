// The front's time limits at their defaults, on a clock the test moves: a head that is still
// coming is waited for until the limit and answered 408 after it, without a real wait.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "lyricsd/request_front.h"

namespace vl::lyricsd {
namespace {

using Clock = std::chrono::steady_clock;

// A clock that stands still until the test moves it, and counts how often it is read.
struct TestClock {
    const Clock::time_point start = Clock::now();
    std::atomic<long> ms{0};
    std::atomic<long> reads{0};
    Clock::time_point Now() {
        const Clock::time_point now = start + std::chrono::milliseconds(ms.load());
        ++reads;
        return now;
    }
    // Waits until the front has read the clock n more times than `since`.
    bool WaitForReads(long since, long n) const {
        const auto give_up = Clock::now() + std::chrono::seconds(10);
        while (reads.load() < since + n) {
            if (Clock::now() > give_up) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Moves the clock on and waits until the front has checked its limits at the new time: its
    // loop reads the clock to see that a check is due (the clock moves by more than the
    // checks' pause), and the check reads it again.
    bool MoveTo(long to) {
        const long seen = reads.load();
        ms = to;
        return WaitForReads(seen, 2);
    }
};

// What the other end has for us within ms (empty when nothing came or it closed).
std::string ReadFor(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return std::string();
    char buffer[512];
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

TEST(RequestFront, AHeadStillComingGetsItsAnswerAfterTheDefaultTenSeconds) {
    TestClock clock;
    std::atomic<int> served{0};
    RequestFront front(FrontLimits(), [&served](int fd, std::string) {
        ++served;
        close(fd);
    }, [&clock] { return clock.Now(); });
    std::string error;
    ASSERT_TRUE(front.Start(&error)) << error;
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // Half a head, as if read already: the connection's time starts when the front takes it,
    // which is one of its next two reads of the clock (at most one check of its loop comes
    // first, and none is due while the clock stands still).
    const long before = clock.reads.load();
    front.Add(pair[0], "GET /search?title=night HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    ASSERT_TRUE(clock.WaitForReads(before, 2));

    ASSERT_TRUE(clock.MoveTo(9900));
    EXPECT_EQ(ReadFor(pair[1], 100), "") << "answered before its time";
    EXPECT_EQ(front.Held(), 1u);

    ASSERT_TRUE(clock.MoveTo(10200));
    const std::string answer = ReadFor(pair[1], 5000);
    EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 408"), 0) << answer;
    EXPECT_EQ(served.load(), 0);
    close(pair[1]);
    front.Stop();
}

}  // namespace
}  // namespace vl::lyricsd

// The real versolune-lyricsd against clients that misbehave on the wire: slow, stalled and idle
// ones must not keep others from being answered, and request heads are bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <crypt.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "support/lyrics_service.h"
#include "support/test_support.h"

namespace vl {
namespace {

using Clock = std::chrono::steady_clock;

// A connection to the service from the loopback address `from` (another client machine, as the
// service sees it).
int Connect(int port, const char* from = "127.0.0.1") {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// What comes until the service closes the connection or ms pass.
std::string ReadUntilClosed(int fd, int ms) {
    std::string got;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) != 1) return got;
        char buffer[4096];
        ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) return got;
        got.append(buffer, static_cast<size_t>(n));
    }
}

int StatusOf(const std::string& answer) {
    return answer.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(answer.c_str() + 9) : -1;
}

long ResidentKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
    return -1;
}

std::string Library() {
    std::string dir = test::TempDir();
    for (int i = 0; i < 20; ++i)
        test::WriteFile(dir + "/" + std::to_string(i) + ".lrc",
                        "[ar:Singer " + std::to_string(i) + "]\n[ti:Night Song " + std::to_string(i) + "]\n[00:01.00]la\n");
    return dir;
}

TEST(LyricsdClients, SlowStalledAndIdleClientsDoNotHoldOthersUp) {
    // Heads may take 3 s here (10 by default: RequestFront's own test checks that one).
    test::LyricsService service(Library(), {"--head-seconds", "3"});
    ASSERT_TRUE(service.Started()) << service.FirstLine();

    // One client sends its head a byte every 400 ms: it would take 27 s.
    std::atomic<int> tricklerStatus{0};
    std::atomic<long> tricklerEndedMs{-1};
    std::thread trickler([&] {
        int fd = Connect(service.Port());
        const std::string head = "GET /songsearch.htm HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 0123456789\r\n\r\n";
        const auto start = Clock::now();
        std::string answer;
        for (char c : head) {
            if (!SendAll(fd, std::string(1, c))) break;
            answer = ReadUntilClosed(fd, 400);
            if (!answer.empty()) break;
        }
        tricklerStatus = StatusOf(answer);
        tricklerEndedMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        close(fd);
    });
    // 200 clients stop in the middle of their head, 100 more send nothing at all.
    std::vector<int> held;
    std::vector<Clock::time_point> heldSince;
    for (int i = 0; i < 300; ++i) {
        int fd = Connect(service.Port());
        ASSERT_GE(fd, 0);
        heldSince.push_back(Clock::now());
        if (i < 200) {
            ASSERT_TRUE(SendAll(fd, "GET /search?title=night HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Stalled: "));
        }
        held.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Meanwhile others are answered at once, on new connections and on one kept open.
    std::vector<double> ms;
    int keptOpen = Connect(service.Port());
    for (int i = 0; i < 60; ++i) {
        const bool fresh = i % 2 == 0;
        int fd = fresh ? Connect(service.Port()) : keptOpen;
        const auto start = Clock::now();
        ASSERT_TRUE(SendAll(fd, std::string("GET /search?title=night&count=3 HTTP/1.1\r\nHost: 127.0.0.1\r\n") +
                                    (fresh ? "Connection: close\r\n" : "") + "\r\n"));
        // The answer has three lines of two grave accents each; a kept connection stays open.
        std::string answer;
        while (std::count(answer.begin(), answer.end(), '`') < 6) {
            std::string more = ReadUntilClosed(fd, 50);
            if (more.empty() && std::chrono::duration<double>(Clock::now() - start).count() > 20) break;
            answer += more;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        EXPECT_EQ(StatusOf(answer), 200) << answer;
        if (fresh) close(fd);
    }
    close(keptOpen);
    // The stalled heads are held until their time is up: one answered now must be near 3 s old (on a
    // busy machine the answers above may take that long).
    for (int i = 0; i < 200; i += 20) {
        pollfd p{held[i], POLLIN, 0};
        if (poll(&p, 1, 0) == 0) continue;
        const double heldMs = std::chrono::duration<double, std::milli>(Clock::now() - heldSince[i]).count();
        EXPECT_GT(heldMs, 2800.0) << "a stalled client was cut before its time";
    }
    std::sort(ms.begin(), ms.end());
    // Slow answers here mean a wait for a worker (seconds); the bound leaves room for a busy machine.
    EXPECT_LT(ms.back(), 1000.0) << "median " << ms[ms.size() / 2] << " ms";

    // The trickling head gets its answer about 3 s after its first byte.
    trickler.join();
    EXPECT_EQ(tricklerStatus.load(), 408);
    EXPECT_GT(tricklerEndedMs.load(), 2900);
    EXPECT_LT(tricklerEndedMs.load(), 7000);
    for (int fd : held) close(fd);
}

TEST(LyricsdClients, RequestHeadsAreBounded) {
    test::LyricsService service(Library());
    ASSERT_TRUE(service.Started()) << service.FirstLine();
    auto lines = [](int n, const std::string& each) {
        std::string out;
        for (int i = 0; i < n; ++i) out += "X-Line-" + std::to_string(i) + ": " + each + "\r\n";
        return out;
    };
    struct Row {
        const char* name;
        std::string request;
        int status;
    };
    const std::string get = "GET /songsearch.htm HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    const std::string post = "POST /api/publish HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    const Row rows[] = {
        {"100 header lines", "GET /songsearch.htm HTTP/1.1\r\n" + lines(98, "v") + "Host: 127.0.0.1\r\nConnection: close\r\n\r\n", 200},
        {"101 header lines", "GET /songsearch.htm HTTP/1.1\r\n" + lines(99, "v") + "Host: 127.0.0.1\r\nConnection: close\r\n\r\n", 431},
        {"a 17 KB header line", get + "X-Big: " + std::string(17 << 10, 'x') + "\r\n\r\n", 431},
        {"a chunked body", post + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 411},
        {"2 MB announced", post + "Content-Length: 2000000\r\n\r\n{", 413},
        {"a length that is not a number", post + "Content-Length: -1\r\n\r\n", 400},
    };
    for (const Row& row : rows) {
        int fd = Connect(service.Port());
        ASSERT_GE(fd, 0);
        SendAll(fd, row.request);
        std::string answer = ReadUntilClosed(fd, 10000);
        EXPECT_EQ(StatusOf(answer), row.status) << row.name << ": " << answer.substr(0, 200);
        if (row.status != 200) {
            EXPECT_EQ(test::ErrorAnswerCode(answer.substr(answer.find("\r\n\r\n") + 4)), row.status) << row.name;
        }
        close(fd);
    }

    // Heads that a proxy in front could read otherwise are refused, and the connection ends at
    // once: what follows is never answered as a request of its own.
    const std::string hidden = "GET /songsearch.htm HTTP/1.1\r\nHost: hidden\r\n\r\n";
    const std::string publish = "POST /api/publish HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const std::string length = "Content-Length: " + std::to_string(hidden.size()) + "\r\n";
    const Row malformed[] = {
        {"two lengths", publish + "Content-Length: 0\r\n" + length + "\r\n" + hidden, 400},
        {"two lengths, the other order", publish + length + "Content-Length: 0\r\n\r\n" + hidden, 400},
        {"a length and chunks", publish + length + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + hidden, 400},
        {"chunks and a length", publish + "Transfer-Encoding: chunked\r\n" + length + "\r\n0\r\n\r\n" + hidden, 400},
        {"a blank before the colon", publish + "Content-Length : 0\r\n\r\n" + hidden, 400},
        {"a folded header line", publish + "X-A: 1\r\n Content-Length: 0\r\n\r\n" + hidden, 400},
        {"a line without a colon", "GET /songsearch.htm HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n" + hidden, 400},
        {"a broken request line", "GET /songsearch.htm\r\nHost: 127.0.0.1\r\n\r\n" + hidden, 400},
        {"a broken version", "GET /songsearch.htm HTTP/9\r\nHost: 127.0.0.1\r\n\r\n" + hidden, 400},
    };
    for (const Row& row : malformed) {
        int fd = Connect(service.Port());
        ASSERT_GE(fd, 0);
        SendAll(fd, row.request);
        const auto start = Clock::now();
        std::string answer = ReadUntilClosed(fd, 10000);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        close(fd);
        EXPECT_EQ(StatusOf(answer), row.status) << row.name << ": " << answer.substr(0, 200);
        EXPECT_EQ(answer.find("hidden"), std::string::npos) << row.name << ": " << answer;
        EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << row.name << ": one answer only\n" << answer;
        EXPECT_LT(ms, 5000.0) << row.name << ": the connection stays open";
    }

    // Header lines without end: refused once the head passes its bound, and what the client
    // goes on sending is dropped, not kept.
    const long before = ResidentKb(service.Pid());
    int fd = Connect(service.Port());
    std::string answer;
    std::thread reader([&] { answer = ReadUntilClosed(fd, 15000); });
    SendAll(fd, "GET /songsearch.htm HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    const std::string line = "X-More: " + std::string(1000, 'y') + "\r\n";
    std::string block;
    for (int i = 0; i < 64; ++i) block += line;
    size_t sent = 0;
    while (sent < (64u << 20) && SendAll(fd, block)) sent += block.size();
    const long after = ResidentKb(service.Pid());
    shutdown(fd, SHUT_WR);
    reader.join();
    close(fd);
    EXPECT_EQ(StatusOf(answer), 431);
    EXPECT_GT(sent, 1u << 20) << "the service reads and drops what comes after its answer";
    EXPECT_LT(after - before, 16 << 10) << "kB more resident memory after " << sent << " bytes of header lines";

    // Two requests in one write are both answered, in order, on the one connection.
    fd = Connect(service.Port());
    SendAll(fd, "GET /songsearch.htm HTTP/1.1\r\nHost: first\r\n\r\nGET /songsearch.htm HTTP/1.1\r\nHost: second\r\n"
                "Connection: close\r\n\r\n");
    answer = ReadUntilClosed(fd, 10000);
    close(fd);
    size_t first = answer.find("http://first/search"), second = answer.find("http://second/search");
    EXPECT_NE(first, std::string::npos) << answer;
    EXPECT_NE(second, std::string::npos) << answer;
    EXPECT_LT(first, second);
}

// The answer to one request on a connection of its own from the address `from`.
std::string Ask(int port, const char* from, const std::string& target) {
    int fd = Connect(port, from);
    if (fd < 0) return std::string();
    SendAll(fd, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    std::string answer = ReadUntilClosed(fd, 20000);
    close(fd);
    return answer;
}

std::string Search(const std::string& user, const std::string& pass) {
    return "/api/search?q=night&user=" + user + "&pass=" + pass;
}

// Guessing is bounded by address and by account; an account's own earlier addresses stay
// admitted, and no answer tells a right pass from a wrong one while a bound holds. A flood of
// wrong passes from one address leaves the service to the others.
TEST(LyricsdClients, WrongPasswordsAreBoundedAndDoNotStarveOthers) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    ASSERT_NE(crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof(salt)), nullptr);
    crypt_data data{};
    const std::string users = test::TempDir() + "/users";
    std::string lines = std::string("ali:") + crypt_r("open sesame", salt, &data) + "\n";
    lines += std::string("bob:") + crypt_r("bobs pass", salt, &data) + "\n";
    ASSERT_TRUE(test::WriteFile(users, lines));
    test::LyricsService service(Library(), {"--users", users});
    ASSERT_TRUE(service.Started()) << service.FirstLine();

    struct Row {
        const char* from;
        std::string target;
        int status;
        int times;
    };
    const Row rows[] = {
        {"127.0.0.2", Search("ali", "open%20sesame"), 200, 1},
        {"127.0.0.1", Search("ali", "guess"), 403, 10},
        {"127.0.0.1", Search("ali", "guess"), 429, 1},
        {"127.0.0.1", Search("ali", "open%20sesame"), 429, 1},  // the right pass looks the same
        {"127.0.0.1", Search("bob", "bobs%20pass"), 429, 1},    // the address is bounded
        {"127.0.0.3", Search("ali", "open%20sesame"), 429, 1},  // so is the account, for new addresses
        {"127.0.0.2", Search("ali", "open%20sesame"), 200, 1},  // but not for one it was used from
        {"127.0.0.3", Search("bob", "bobs%20pass"), 200, 1},
    };
    for (const Row& row : rows) {
        for (int i = 0; i < row.times; ++i) {
            const std::string answer = Ask(service.Port(), row.from, row.target);
            ASSERT_EQ(StatusOf(answer), row.status) << row.from << " " << row.target << " #" << i << "\n" << answer;
            if (row.status == 429) {
                const size_t at = answer.find("Retry-After: ");
                ASSERT_NE(at, std::string::npos) << answer;
                const long wait = std::atol(answer.c_str() + at + 13);
                EXPECT_GE(wait, 1);
                EXPECT_LE(wait, 60);
            }
        }
    }

    // 16 connections guess on as fast as the service answers; the account's own client, from
    // elsewhere, is answered meanwhile as quickly as a busy machine allows.
    std::atomic<bool> flooding{true};
    std::atomic<long> guesses{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < 16; ++i)
        flood.emplace_back([&] {
            while (flooding) {
                Ask(service.Port(), "127.0.0.4", Search("ali", "guess" + std::to_string(guesses++)));
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> ms;
    for (int i = 0; i < 40; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(StatusOf(Ask(service.Port(), "127.0.0.2", Search("ali", "open%20sesame"))), 200);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    flooding = false;
    for (std::thread& t : flood) t.join();
    std::sort(ms.begin(), ms.end());
    EXPECT_LT(ms[ms.size() / 2], 100.0) << "median; the slowest " << ms.back() << " ms, " << guesses << " guesses";
}

}  // namespace
}  // namespace vl

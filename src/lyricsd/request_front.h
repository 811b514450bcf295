#pragma once
// Reads the requests of every open connection on one thread, with bounds, so that a worker
// serves a request only once it has arrived whole: a slow, stalled or idle client holds a
// socket here, never a worker. A head larger than maxHeadBytes or with more than maxHeadLines
// lines gets 431; a head not whole within headSeconds of its first byte, or a request not
// whole within requestSeconds, ends the connection; so does an idle keep-alive connection after
// idleSeconds. A body is read only with a Content-Length (at most maxBodyBytes, else 413;
// chunked bodies get 411). A head that is not plainly well formed (request line, header lines,
// two different lengths, a length and a transfer coding) gets 400. Every refusal ends the
// connection. A body of another type than bodyType gets 415. "Expect: 100-continue" is
// answered here.
//
// Threads: Add and Stop from any thread; the serve callback runs on the front's thread and
// must only hand the request on.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl::lyricsd {

struct FrontLimits {
    size_t maxHeadBytes = 16 << 10;
    size_t maxHeadLines = 100;
    size_t maxBodyBytes = 1 << 20;
    double headSeconds = 10;
    double requestSeconds = 30;
    double idleSeconds = 2;
    double lingerSeconds = 5;  // a refused request's bytes are read and dropped this long, so
                               // that the client, still sending, gets to read the answer
    size_t maxConnections = 4096;
    // The media type a body must have when it says one ("type/subtype", lower case; its
    // parameters are not looked at), else 415; empty: any.
    std::string bodyType;
};

// The address and port of a connection's far end (peer) or of ours; "?" and 0 when unknown.
void SocketAddress(int fd, bool peer, std::string& ip, int& port);

class RequestFront {
public:
    // serve(fd, bytes): the connection's whole request (head and body) and any bytes after it
    // (the start of a next one). The callee owns fd from then on.
    using Serve = std::function<void(int fd, std::string bytes)>;
    // What the time limits are counted on; a test gives a clock it moves itself.
    using Now = std::function<std::chrono::steady_clock::time_point()>;
    RequestFront(FrontLimits limits, Serve serve, Now now = std::chrono::steady_clock::now);
    ~RequestFront();
    // Starts the reading thread. False when it cannot (error set).
    bool Start(std::string* error);
    // Takes a connection, with bytes of it already read; it waits for its (next) request.
    void Add(int fd, std::string pending = std::string());
    // Closes every connection it holds and ends the thread.
    void Stop();
    // Connections held (waiting for or reading a request).
    size_t Held() const { return held_.load(); }

private:
    struct Connection {
        std::string bytes;
        bool started = false;  // a byte of the request has come
        bool refused = false;  // answered and ended on our side: what still comes is dropped
        std::chrono::steady_clock::time_point since;  // added, or the request's first byte
    };
    void Run();
    void Take(int fd, std::string pending);
    // Reads what fd has; false when the connection ended or was answered and closed.
    bool Read(int fd, Connection& c);
    // Hands the request on when it is whole, answers and closes when it breaks a bound. False
    // when fd is no longer held.
    bool Examine(int fd, Connection& c);
    void Close(int fd);
    void Refuse(int fd, int status, const char* reason, const char* text);
    void Expire();

    const FrontLimits limits_;
    const Serve serve_;
    const Now now_;
    int epoll_ = -1;
    int wakeup_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> held_{0};
    std::mutex addedLock_;
    std::vector<std::pair<int, std::string>> added_;
    std::map<int, Connection> connections_;  // the front's thread only
};

}  // namespace vl::lyricsd

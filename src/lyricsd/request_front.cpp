/*
 * Holds every open connection on one epoll thread until its request has arrived whole, then hands
 * the bytes and the socket to serve_. Add queues a socket under addedLock_ and writes a byte to
 * the wake-up pipe; Run drains the pipe, moves the queue into connections_ through Take, and calls
 * Read for each readable socket. Read appends to the connection's buffer, and Examine then either
 * waits, refuses through Refuse, or hands the request on. About every 250 ms Expire closes idle
 * and lingering sockets and answers late ones with 408; held_ counts queued and held sockets for
 * any thread.
 */
#include "lyricsd/request_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "lyricsd/error_answer.h"

namespace vl::lyricsd {

namespace {

using Clock = std::chrono::steady_clock;

// Whether the header line starts with the name and a colon, in any case.
bool IsHeader(const std::string& bytes, size_t at, size_t end, const char* name) {
    const size_t n = std::strlen(name);
    // The name must be given in lower case, since only the line's bytes are lowered; the line must
    // be longer than the name so the colon's index stays inside it.
    if (end - at <= n || bytes[at + n] != ':') return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(bytes[at + i])) != name[i]) return false;
    return true;
}

// "METHOD TARGET HTTP/1.x": a method of capitals, a target without blanks or controls.
bool IsRequestLine(const std::string& bytes, size_t at, size_t end) {
    const std::string line = bytes.substr(at, end - at);
    // When there is no blank, a + 1 wraps to 0 and b is npos too, so the check below refuses the
    // line. b == a + 1 means an empty target, and a third blank stays in version and fails the
    // exact comparison.
    const size_t a = line.find(' '), b = line.find(' ', a + 1);
    if (a == 0 || a == std::string::npos || b == std::string::npos || b == a + 1) return false;
    for (size_t i = 0; i < a; ++i)
        if (line[i] < 'A' || line[i] > 'Z') return false;
    for (size_t i = a + 1; i < b; ++i)
        if (static_cast<unsigned char>(line[i]) <= ' ' || line[i] == 0x7F) return false;
    const std::string version = line.substr(b + 1);
    return version == "HTTP/1.1" || version == "HTTP/1.0";
}

// "Name: value": a name of token characters right before the colon (no blank, which some
// servers would read as part of the name and others not), a value without controls but tab.
bool IsHeaderLine(const std::string& bytes, size_t at, size_t end) {
    static const char kTokenMarks[] = "!#$%&'*+-.^_`|~";
    size_t colon = at;
    // The nonzero test matters: strchr also finds the terminating NUL of kTokenMarks, so without
    // it a NUL byte would pass as a name character.
    while (colon < end && (std::isalnum(static_cast<unsigned char>(bytes[colon])) ||
                           (bytes[colon] && std::strchr(kTokenMarks, bytes[colon]))))
        ++colon;
    if (colon == at || colon == end || bytes[colon] != ':') return false;
    for (size_t i = colon + 1; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // A lone CR or LF inside a line counts as a control here, so only CRLF can end a header
        // line.
        if ((c < ' ' && c != '\t') || c == 0x7F) return false;
    }
    return true;
}

std::string HeaderValue(const std::string& bytes, size_t at, size_t end) {
    // Only called on lines that passed IsHeaderLine, so the colon lies within the line. The value
    // is lowered so that Content-Type and Expect compare against lower-case text.
    size_t from = bytes.find(':', at) + 1;
    while (from < end && (bytes[from] == ' ' || bytes[from] == '\t')) ++from;
    while (end > from && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t')) --end;
    std::string value = bytes.substr(from, end - from);
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value;
}

size_t CountLines(const std::string& bytes, size_t end) {
    return static_cast<size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<long>(end), '\n'));
}

std::string PeerAddress(int fd) {
    std::string ip;
    int port = 0;
    SocketAddress(fd, true, ip, port);
    return ip;
}

}  // namespace

void SocketAddress(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    char text[INET6_ADDRSTRLEN] = "?";
    port = 0;
    if ((peer ? getpeername : getsockname)(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        if (addr.ss_family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&addr);
            inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
            port = ntohs(in->sin_port);
        } else if (addr.ss_family == AF_INET6) {
            auto* in = reinterpret_cast<sockaddr_in6*>(&addr);
            inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof(text));
            port = ntohs(in->sin6_port);
        }
    }
    ip = text;
}

RequestFront::RequestFront(FrontLimits limits, Serve serve, Now now)
    : limits_(limits), serve_(std::move(serve)), now_(std::move(now)) {}

RequestFront::~RequestFront() {
    Stop();
    for (int fd : wakeup_)
        if (fd >= 0) close(fd);
    if (epoll_ >= 0) close(epoll_);
}

bool RequestFront::Start(std::string* error) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    // Both pipe ends are non-blocking: Add's write never stalls a caller when the pipe is full,
    // and Run's drain loop ends when it is empty.
    if (epoll_ < 0 || pipe2(wakeup_, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error) *error = std::string("cannot wait for connections: ") + std::strerror(errno);
        return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wakeup_[0];
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeup_[0], &ev);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void RequestFront::Add(int fd, std::string pending) {
    {
        std::lock_guard<std::mutex> hold(addedLock_);
        // stop_ is read under the same lock Stop sets it under, so once Stop holds the lock
        // nothing more is queued; sockets queued before then are closed at the end of Run.
        if (!stop_ && thread_.joinable()) {
            added_.emplace_back(fd, std::move(pending));
            ++held_;
            fd = -1;
        }
    }
    if (fd >= 0) {
        close(fd);
        return;
    }
    char c = 0;
    if (write(wakeup_[1], &c, 1) < 0) {
        // the pipe is full: the thread is awake anyway
    }
}

void RequestFront::Stop() {
    {
        std::lock_guard<std::mutex> hold(addedLock_);
        if (stop_.exchange(true)) return;
    }
    if (wakeup_[1] >= 0) {
        char c = 0;
        if (write(wakeup_[1], &c, 1) < 0) {
        }
    }
    if (thread_.joinable()) thread_.join();
}

void RequestFront::Run() {
    epoll_event events[64];
    Clock::time_point lastExpiry = now_();
    while (!stop_) {
        // The 250 ms timeout lets the loop see stop_ and run Expire even when no socket is active.
        int n = epoll_wait(epoll_, events, 64, 250);
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wakeup_[0]) {
                char drain[64];
                while (read(wakeup_[0], drain, sizeof(drain)) > 0) {
                }
                std::vector<std::pair<int, std::string>> added;
                {
                    std::lock_guard<std::mutex> hold(addedLock_);
                    // The queue is swapped out so that Take, which may close sockets or call
                    // Examine, runs without addedLock_ and never makes Add wait.
                    added.swap(added_);
                }
                for (auto& [addedFd, pending] : added) Take(addedFd, std::move(pending));
                continue;
            }
            auto it = connections_.find(fd);
            if (it != connections_.end()) Read(fd, it->second);
        }
        if (const Clock::time_point now = now_(); now - lastExpiry >= std::chrono::milliseconds(250)) {
            Expire();
            lastExpiry = now;
        }
    }
    std::lock_guard<std::mutex> hold(addedLock_);
    for (auto& [fd, pending] : added_) close(fd);
    added_.clear();
    for (auto& [fd, c] : connections_) close(fd);
    connections_.clear();
    held_ = 0;
}

void RequestFront::Take(int fd, std::string pending) {
    // A socket beyond maxConnections is closed without an answer; held_ was raised for it in Add,
    // so it is lowered here.
    if (connections_.size() >= limits_.maxConnections) {
        close(fd);
        --held_;
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    Connection& c = connections_[fd];
    c.bytes = std::move(pending);
    // Bytes already read mean the request has begun, so headSeconds applies rather than
    // idleSeconds, counted from now.
    c.started = !c.bytes.empty();
    c.since = now_();
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = fd;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
        Close(fd);
        return;
    }
    // The bytes after the last request may hold the whole next one.
    if (c.started) Examine(fd, c);
}

bool RequestFront::Read(int fd, Connection& c) {
    // A refused connection's bytes are read and dropped until the client closes or an error other
    // than EAGAIN or EINTR comes; otherwise Expire closes it after lingerSeconds.
    if (c.refused) {
        char drop[16384];
        ssize_t got;
        while ((got = recv(fd, drop, sizeof(drop), 0)) > 0) {
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) Close(fd);
        return false;
    }
    // No more than a head and a body of the largest kind (and a little of what follows).
    const size_t most = limits_.maxHeadBytes + limits_.maxBodyBytes + 4096;
    char buffer[16384];
    for (;;) {
        // The read size shrinks to what is left of most. Once the buffer reaches most, recv is
        // asked for 0 bytes and returns 0, which is the case handled below.
        ssize_t got = recv(fd, buffer, std::min(sizeof(buffer), most - std::min(most, c.bytes.size())), 0);
        if (got > 0) {
            if (!c.started) {
                c.started = true;
                c.since = now_();
            }
            c.bytes.append(buffer, static_cast<size_t>(got));
            // most covers a full head plus a full body, so a buffer this large always makes
            // Examine refuse or serve. Stopping here cannot stall the connection; the rest waits
            // in the socket.
            if (c.bytes.size() >= most) break;
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (got < 0 && errno == EINTR) continue;
        // The client closed its side (or the size bound was hit at 0 bytes to read).
        if (got == 0 && c.bytes.size() >= most) break;
        Close(fd);
        return false;
    }
    return Examine(fd, c);
}

bool RequestFront::Examine(int fd, Connection& c) {
    const size_t headEnd = c.bytes.find("\r\n\r\n");
    // Without the blank line the whole buffer counts as head so far. A still-growing head is
    // therefore refused early; for example, 16385 buffered bytes with no blank line exceed the
    // default 16 KiB.
    const size_t headBytes = headEnd == std::string::npos ? c.bytes.size() : headEnd + 4;
    // The request line and at most maxHeadLines header lines, each ended by a line end.
    if (headBytes > limits_.maxHeadBytes || CountLines(c.bytes, headEnd == std::string::npos ? c.bytes.size() : headEnd + 2) >
                                                limits_.maxHeadLines + 1) {
        // The line count stops at headEnd + 2, so the empty line ending the head is not counted:
        // with the default 100, the request line plus 100 headers pass and a 102nd LF is refused.
        Refuse(fd, 431, "Request Header Fields Too Large", "the request head is too large");
        return false;
    }
    if (headEnd == std::string::npos) return true;

    // A head that the server behind could read otherwise than this front (a proxy, or the
    // library's own parser) is refused whole, and the connection ends: what follows it could
    // be a request hidden in a body.
    if (!IsRequestLine(c.bytes, 0, c.bytes.find("\r\n"))) {
        Refuse(fd, 400, "Bad Request", "bad request line");
        return false;
    }
    std::string length, type;
    bool chunked = false;
    size_t expectAt = std::string::npos, expectEnd = 0;
    // Header lines run from after the request line through the one ending at headEnd. A head with
    // no headers skips the loop, since its first CRLF is headEnd itself.
    for (size_t at = c.bytes.find("\r\n") + 2; at < headEnd + 2;) {
        const size_t end = c.bytes.find("\r\n", at);
        if (!IsHeaderLine(c.bytes, at, end)) {
            Refuse(fd, 400, "Bad Request", "bad header line");
            return false;
        }
        if (IsHeader(c.bytes, at, end, "content-length")) {
            std::string v = HeaderValue(c.bytes, at, end);
            // At most 18 digits keeps stoull below 2^64, so it cannot throw on overflow; leading
            // zeros are allowed, and repeats are compared as numbers.
            if (v.empty() || v.size() > 18 || v.find_first_not_of("0123456789") != std::string::npos) {
                Refuse(fd, 400, "Bad Request", "bad Content-Length");
                return false;
            }
            if (!length.empty() && std::stoull(v) != std::stoull(length)) {
                Refuse(fd, 400, "Bad Request", "two different Content-Length headers");
                return false;
            }
            length = v;
        } else if (IsHeader(c.bytes, at, end, "transfer-encoding")) {
            chunked = true;
        } else if (IsHeader(c.bytes, at, end, "content-type")) {
            type = HeaderValue(c.bytes, at, end);
            type = type.substr(0, type.find(';'));
            while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
        } else if (IsHeader(c.bytes, at, end, "expect") && HeaderValue(c.bytes, at, end) == "100-continue") {
            // Only the exact lowered value 100-continue is recorded, with its line and CRLF; a
            // later such line replaces an earlier one.
            expectAt = at;
            expectEnd = end + 2;
        }
        at = end + 2;
    }
    if (chunked) {
        if (!length.empty()) Refuse(fd, 400, "Bad Request", "both Content-Length and Transfer-Encoding");
        else Refuse(fd, 411, "Length Required", "a body needs a Content-Length");
        return false;
    }
    const size_t body = length.empty() ? 0 : static_cast<size_t>(std::stoull(length));
    // 415 needs all three: a body, a configured bodyType and a declared type. A body with no
    // Content-Type passes.
    if (body > 0 && !limits_.bodyType.empty() && !type.empty() && type != limits_.bodyType) {
        Refuse(fd, 415, "Unsupported Media Type", ("the body must be " + limits_.bodyType).c_str());
        return false;
    }
    if (body > limits_.maxBodyBytes) {
        Refuse(fd, 413, "Payload Too Large", "the request is larger than 1 MB");
        return false;
    }
    if (c.bytes.size() < headBytes + body) {
        if (expectAt != std::string::npos) {
            // Answered here, once: the line goes, so that the server does not answer it again.
            c.bytes.erase(expectAt, expectEnd - expectAt);
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            if (send(fd, kContinue, sizeof(kContinue) - 1, MSG_NOSIGNAL) < 0) {
                Close(fd);
                return false;
            }
        }
        return true;
    }
    if (expectAt != std::string::npos) c.bytes.erase(expectAt, expectEnd - expectAt);
    std::string bytes = std::move(c.bytes);
    // The socket leaves epoll and connections_ before serve_ runs, so this thread never reads it
    // again. c is not used after the erase.
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    connections_.erase(fd);
    --held_;
    serve_(fd, std::move(bytes));
    return false;
}

void RequestFront::Close(int fd) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    // held_ falls only when the fd was held, so closing one that is not held does not skew the
    // count.
    if (connections_.erase(fd)) --held_;
}

void RequestFront::Refuse(int fd, int status, const char* reason, const char* text) {
    std::fprintf(stderr, "versolune-lyricsd: %s: %d %s\n", PeerAddress(fd).c_str(), status, text);
    const std::string body = ErrorJson(status, text);
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
    // MSG_NOSIGNAL makes a vanished peer an error return instead of SIGPIPE; a failed send closes
    // the socket at once.
    if (send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) {
        Close(fd);
        return;
    }
    // Closing with bytes unread would reset the connection, and a client still sending could
    // lose the answer: our side ends now, what still comes is read and dropped for a while.
    shutdown(fd, SHUT_WR);
    // A refused socket stays held, and counts in held_, until Read sees the client close or
    // Expire's linger runs out.
    auto it = connections_.find(fd);
    if (it == connections_.end()) {
        close(fd);
        return;
    }
    it->second.refused = true;
    it->second.bytes.clear();
    it->second.bytes.shrink_to_fit();
    it->second.since = now_();
}

void RequestFront::Expire() {
    const Clock::time_point now = now_();
    // Sockets are gathered first and closed afterwards, because Close erases from connections_ and
    // would break the loop's iterator.
    std::vector<int> idle, late;
    for (const auto& [fd, c] : connections_) {
        // With the defaults: no byte for over 2 s closes the socket silently; a head unfinished 10
        // s, or a request unfinished 30 s, after its first byte gets 408.
        const double waited = std::chrono::duration<double>(now - c.since).count();
        if (c.refused) {
            if (waited > limits_.lingerSeconds) idle.push_back(fd);
        } else if (!c.started && waited > limits_.idleSeconds) idle.push_back(fd);
        else if (c.started && waited > (c.bytes.find("\r\n\r\n") == std::string::npos ? limits_.headSeconds
                                                                                      : limits_.requestSeconds))
            late.push_back(fd);
    }
    for (int fd : idle) Close(fd);
    // A late request gets 408 and then lingers like any refusal, so a later Expire or Read closes
    // it.
    for (int fd : late) Refuse(fd, 408, "Request Timeout", "the request did not come in time");
}

}  // namespace vl::lyricsd

#include "lyricsd/http_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace vl::lyricsd {

namespace {

// An answer that the client does not take within this time ends its connection.
constexpr int kWriteTimeoutMs = 10000;

// Runs each accepted connection's task at once on the accepting thread: the task only hands
// the connection to the front.
class HandOver : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> task) override { task(); }
    void shutdown() override {}
};

// One request that the front has read whole, and the connection for the answer.
class RequestStream : public httplib::Stream {
public:
    RequestStream(int fd, std::string bytes) : fd_(fd), bytes_(std::move(bytes)) {}

    bool is_readable() const override { return at_ < bytes_.size(); }
    bool is_writable() const override {
        pollfd p{fd_, POLLOUT, 0};
        return poll(&p, 1, kWriteTimeoutMs) == 1 && (p.revents & POLLOUT);
    }
    ssize_t read(char* ptr, size_t size) override {
        size_t n = std::min(size, bytes_.size() - at_);
        std::memcpy(ptr, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        size_t sent = 0;
        while (sent < size) {
            ssize_t n = send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && is_writable()) {
                continue;
            } else {
                return -1;
            }
        }
        return static_cast<ssize_t>(sent);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { SocketAddress(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { SocketAddress(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }
    // The bytes after the request: the start of the next one, if the client sent it already.
    std::string Rest() const { return bytes_.substr(at_); }

private:
    const int fd_;
    const std::string bytes_;
    size_t at_ = 0;
};

}  // namespace

HttpServer::HttpServer(size_t workers, FrontLimits limits)
    : workerCount_(workers),
      front_(limits, [this](int fd, std::string bytes) {
          workers_->Enqueue([this, fd, bytes = std::move(bytes)]() mutable { ServeRequest(fd, std::move(bytes)); });
      }) {
    new_task_queue = [] { return new HandOver; };
}

HttpServer::~HttpServer() {
    front_.Stop();
    if (workers_) workers_->Shutdown();
}

bool HttpServer::Serve() {
    workers_ = std::make_unique<WorkerPool>(workerCount_);
    // The library's listen queue holds 5: clients that connect at once would wait for their
    // retransmission. The front takes connections as fast as they come, so a longer one is safe.
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
    std::string error;
    if (!front_.Start(&error)) return false;
    bool ok = listen_after_bind();
    front_.Stop();
    workers_->Shutdown();
    return ok;
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    // An answer's head and body go out in two writes: without this, the second waits for the
    // client's delayed acknowledgement (about 40 ms).
    int on = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    front_.Add(sock);
    return true;
}

void HttpServer::ServeRequest(int fd, std::string bytes) {
    RequestStream stream(fd, std::move(bytes));
    bool closed = false;
    if (!process_request(stream, false, closed, nullptr) || closed || !is_running()) {
        shutdown(fd, SHUT_WR);
        close(fd);
        return;
    }
    front_.Add(fd, stream.Rest());
}

}  // namespace vl::lyricsd

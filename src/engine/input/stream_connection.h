#pragma once
// One connection of the stream reader to a server: plain TCP, or TLS over it for https. The
// socket is non-blocking and every wait is cut into 200 ms slices, so that a stop request ends
// any wait within one slice. Failures say why in a short text for the user.
#include <sys/socket.h>

#include <functional>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace vl {

class StreamConnection {
public:
    // stopping is asked before every slice of every wait.
    explicit StreamConnection(std::function<bool()> stopping) : stopping_(std::move(stopping)) {}
    ~StreamConnection() { Close(); }
    StreamConnection(const StreamConnection&) = delete;
    StreamConnection& operator=(const StreamConnection&) = delete;

    // Resolves host, connects within connectSlices slices and, with tls, does the handshake,
    // verifying the certificate for host against the system store (SSL_CERT_FILE and
    // SSL_CERT_DIR honoured).
    bool Open(const std::string& host, int port, bool tls, int connectSlices, std::string& why);
    bool SendAll(const std::string& data, int maxSlices, std::string& why);
    // Up to size bytes, waiting at most maxSlices slices for them: > 0 the bytes received, 0 the
    // server closed the connection, -1 a failure, a timeout or a stop (why says which).
    long Receive(void* buffer, size_t size, int maxSlices, std::string& why);
    void Close();
    int Fd() const { return fd_; }

    static constexpr int kSliceMs = 200;

private:
    // Waits for the socket to become readable or writable: false on a timeout or a stop.
    bool Wait(bool forWrite, int maxSlices, std::string& why);
    // A socket of family connected to address within connectSlices slices; closed on failure.
    bool ConnectTo(const sockaddr* address, socklen_t length, int family, int connectSlices, std::string& why);
    bool Handshake(const std::string& host, int maxSlices, std::string& why);

    std::function<bool()> stopping_;
    int fd_ = -1;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
};

}  // namespace vl

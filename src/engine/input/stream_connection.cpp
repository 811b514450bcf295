/*
 * Connects a non-blocking TCP socket to a host and can run a TLS client handshake over it, then
 * sends and receives with every wait cut into slices that each check the stop callback. Open
 * resolves the host, hands each address to ConnectTo, and calls Handshake when tls is set. SendAll
 * and Receive go through ssl_ once a handshake has made it, and through the raw fd_ otherwise.
 * Wait is where the code blocks, and callers compare its texts "stopped" and "timed out" to decide
 * what to do next. Close frees ssl_, context_ and fd_ and resets each of them, so a second call
 * does nothing.
 */
#include "engine/input/stream_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>

namespace vl {

namespace {

// EINTR counts here as well, so an interrupted send or recv is just retried after the next wait.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Short texts for the usual connect failures; any other errno falls back to strerror.
std::string SystemReason(int error) {
    switch (error) {
        case ECONNREFUSED: return "connection refused";
        case ETIMEDOUT: return "connection timed out";
        case EHOSTUNREACH: return "host unreachable";
        case ENETUNREACH: return "network unreachable";
        case ECONNRESET: return "connection reset";
        default: return std::strerror(error);
    }
}

// The newest OpenSSL error of this thread as a text, the queue emptied.
std::string TlsReason(SSL* ssl) {
    if (ssl) {
        // A failed certificate check is reported ahead of the error queue, because its reason is
        // the one that explains the failure to the user.
        long verify = SSL_get_verify_result(ssl);
        if (verify != X509_V_OK) return std::string("TLS: ") + X509_verify_cert_error_string(verify);
    }
    unsigned long error = ERR_get_error();
    unsigned long last = error;
    // Drains the whole queue and keeps the last code, so no stale error is left for the next
    // operation's check.
    while (error) {
        last = error;
        error = ERR_get_error();
    }
    const char* reason = last ? ERR_reason_error_string(last) : nullptr;
    return std::string("TLS: ") + (reason ? reason : "handshake failed");
}

}  // namespace

bool StreamConnection::Wait(bool forWrite, int maxSlices, std::string& why) {
    // Each pass polls for at most kSliceMs. With maxSlices 5 the wait lasts up to about 1 s (5 ×
    // 200 ms). With 0 it times out at once, after the stop check. A stop wins over a timeout
    // because it is tested first.
    for (int slice = 0;; ++slice) {
        if (stopping_()) {
            why = "stopped";
            return false;
        }
        if (slice >= maxSlices) {
            why = "timed out";
            return false;
        }
        pollfd p{fd_, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
        int r = poll(&p, 1, kSliceMs);
        if (r < 0) {
            // An interrupted poll still uses up its slice, because the loop's increment runs on
            // continue.
            if (errno == EINTR) continue;
            why = SystemReason(errno);
            return false;
        }
        if (r > 0) return true;  // ready, closed or failed: the next call tells which
    }
}

bool StreamConnection::ConnectTo(const sockaddr* address, socklen_t length, int family, int connectSlices,
                                 std::string& why) {
    fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        why = SystemReason(errno);
        return false;
    }
    // A non-blocking connect normally fails with EINPROGRESS, and its completion shows up as
    // writability.
    if (::connect(fd_, address, length) != 0 && errno != EINPROGRESS) {
        why = SystemReason(errno);
        Close();
        return false;
    }
    if (!Wait(true, connectSlices, why)) {
        // Renamed so that Open can tell a connect timeout, which ends its address loop, from other
        // failures.
        if (why == "timed out") why = "connection timed out";
        Close();
        return false;
    }
    int error = 0;
    socklen_t size = sizeof(error);
    // A refused connect also makes the socket writable, so SO_ERROR has to be read to learn the
    // real outcome. If getsockopt itself fails, error stays 0 and errno is reported.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        why = SystemReason(error ? error : errno);
        Close();
        return false;
    }
    return true;
}

bool StreamConnection::Open(const std::string& host, int port, bool tls, int connectSlices, std::string& why) {
    Close();
    // Any family: a name may have only an IPv6 address, and a literal may be one.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is always digits from to_string, so no service-name lookup is needed.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        why = "host not found: " + host;
        return false;
    }
    // Each address in the resolver's order until one answers; a timeout or a stop ends the try.
    bool connected = false;
    for (addrinfo* at = found; at && !connected; at = at->ai_next) {
        connected = ConnectTo(at->ai_addr, at->ai_addrlen, at->ai_family, connectSlices, why);
        // Each try overwrites why, so after the loop it holds the failure of the last address
        // tried.
        if (!connected && (why == "stopped" || why == "connection timed out")) break;
    }
    freeaddrinfo(found);
    if (!connected) return false;
    // A failed handshake may leave context_ and ssl_ set; Close frees them together with the
    // socket.
    if (tls && !Handshake(host, connectSlices, why)) {
        Close();
        return false;
    }
    return true;
}

bool StreamConnection::Handshake(const std::string& host, int maxSlices, std::string& why) {
    // Empties the queue so that TlsReason reports only this handshake's errors.
    ERR_clear_error();
    // A context per connection: it reads the certificate store as the environment says now.
    context_ = SSL_CTX_new(TLS_client_method());
    if (!context_) {
        why = TlsReason(nullptr);
        return false;
    }
    // With SSL_VERIFY_PEER on a client, the handshake fails when the server's chain does not
    // verify against the default paths.
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(context_);
    ssl_ = SSL_new(context_);
    if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) {
        why = TlsReason(nullptr);
        return false;
    }
    in6_addr numeric{};
    // in6_addr is large enough for either parse. An IP literal is checked against the
    // certificate's IP entries and no server name is sent for it.
    if (inet_pton(AF_INET, host.c_str(), &numeric) == 1 || inet_pton(AF_INET6, host.c_str(), &numeric) == 1) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl_, host.c_str());
        SSL_set1_host(ssl_, host.c_str());
    }
    for (;;) {
        int r = SSL_connect(ssl_);
        if (r == 1) return true;
        int error = SSL_get_error(ssl_, r);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            // Each Wait has its own slice budget, so a handshake that waits several times can take
            // longer than maxSlices in total.
            if (!Wait(error == SSL_ERROR_WANT_WRITE, maxSlices, why)) return false;
            continue;
        }
        // SSL_ERROR_SYSCALL with an empty queue means the peer closed the connection
        // mid-handshake.
        why = error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 ? "TLS: connection closed in the handshake"
                                                                    : TlsReason(ssl_);
        return false;
    }
}

bool StreamConnection::SendAll(const std::string& data, int maxSlices, std::string& why) {
    for (size_t sent = 0; sent < data.size();) {
        if (ssl_) {
            ERR_clear_error();
            int n = SSL_write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent));
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            int error = SSL_get_error(ssl_, n);
            // A TLS write can need a read first, which is why both wants are waited for. When Wait
            // fails it has already set why.
            if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) &&
                Wait(error == SSL_ERROR_WANT_WRITE, maxSlices, why))
                continue;
            if (why.empty()) why = TlsReason(ssl_);
            return false;
        }
        // With MSG_NOSIGNAL, a closed peer gives EPIPE instead of raising SIGPIPE.
        ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (WouldBlock(errno) && Wait(true, maxSlices, why)) continue;
        if (why.empty()) why = SystemReason(errno);
        return false;
    }
    return true;
}

long StreamConnection::Receive(void* buffer, size_t size, int maxSlices, std::string& why) {
    // Returns 0 without touching the socket, the same value a closed connection gives.
    if (size == 0) return 0;
    if (ssl_) {
        for (;;) {
            // Bytes already decrypted need no wait on the socket.
            if (stopping_()) {
                why = "stopped";
                return -1;
            }
            ERR_clear_error();
            // Cleared so that an SSL_ERROR_SYSCALL with errno still 0 can be recognised below as a
            // plain end of data.
            errno = 0;
            int n = SSL_read(ssl_, buffer, static_cast<int>(size));
            if (n > 0) return n;
            int error = SSL_get_error(ssl_, n);
            if (error == SSL_ERROR_ZERO_RETURN) return 0;
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                if (!Wait(error == SSL_ERROR_WANT_WRITE, maxSlices, why)) return -1;
                continue;
            }
            // Many servers close without a TLS close message: the end of the data all the same.
            if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && errno == 0) return 0;
            // Some OpenSSL builds report a missing close message as this reason instead of a
            // syscall error.
            if (error == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
                return 0;
            why = TlsReason(nullptr);
            return -1;
        }
    }
    for (;;) {
        // recv runs only after poll has reported readiness; a 0 it returns is the peer's close.
        if (!Wait(false, maxSlices, why)) return -1;
        ssize_t n = recv(fd_, buffer, size, 0);
        if (n >= 0) return static_cast<long>(n);
        if (WouldBlock(errno)) continue;
        why = SystemReason(errno);
        return -1;
    }
}

void StreamConnection::Close() {
    // ssl_ is freed before the context it was made from. No TLS close message is sent.
    if (ssl_) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (context_) {
        SSL_CTX_free(context_);
        context_ = nullptr;
    }
    if (fd_ >= 0) {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        fd_ = -1;
    }
}

}  // namespace vl

#pragma once
// The HTTP server of the service: the library's routing and answers, with connections kept by
// a RequestFront while they wait for or send a request, and handed to a worker only with a
// whole request. So a worker never waits on a client's network: slow, stalled and idle clients
// cost a socket each, and the workers serve whoever has asked.
#include <httplib.h>

#include <memory>

#include "lyricsd/request_front.h"
#include "lyricsd/worker_pool.h"

namespace vl::lyricsd {

class HttpServer : public httplib::Server {
public:
    HttpServer(size_t workers, FrontLimits limits);
    ~HttpServer() override;
    // Serves on the bound address until stop(); false when it could not start.
    bool Serve();
    // Connections that wait for or send a request.
    size_t Waiting() const { return front_.Held(); }

private:
    // Called for every accepted connection (on the accepting thread): the front takes it.
    bool process_and_close_socket(socket_t sock) override;
    // One request of a connection, on a worker.
    void ServeRequest(int fd, std::string bytes);

    const size_t workerCount_;
    std::unique_ptr<WorkerPool> workers_;
    RequestFront front_;
};

}  // namespace vl::lyricsd

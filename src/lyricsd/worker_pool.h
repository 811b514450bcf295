#pragma once
// The HTTP server's workers: a fixed number of threads that each serve one connection at a
// time, with a count of the connections that wait for one. A keep-alive connection holds its
// worker until the client closes it, so while others wait the service answers with
// "Connection: close" (Crowded), and every client gets its turn.
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vl::lyricsd {

class WorkerPool : public httplib::TaskQueue {
public:
    explicit WorkerPool(size_t threads);
    ~WorkerPool() override;

    void enqueue(std::function<void()> task) override;
    void shutdown() override;
    // Connections are waiting for a worker.
    bool Crowded() const { return waiting_.load() > 0; }

private:
    void Work();

    std::vector<std::thread> threads_;
    std::deque<std::function<void()>> tasks_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::atomic<size_t> waiting_{0};
    bool stopping_ = false;
};

}  // namespace vl::lyricsd

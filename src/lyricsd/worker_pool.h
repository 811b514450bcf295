#pragma once
// A fixed number of threads that run the tasks given to them in the order given.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vl::lyricsd {

class WorkerPool {
public:
    explicit WorkerPool(size_t threads);
    ~WorkerPool();

    void Enqueue(std::function<void()> task);
    // Runs the tasks given before, then ends the threads.
    void Shutdown();

private:
    void Work();

    std::vector<std::thread> threads_;
    std::deque<std::function<void()>> tasks_;
    std::mutex lock_;
    std::condition_variable ready_;
    bool stopping_ = false;
};

}  // namespace vl::lyricsd

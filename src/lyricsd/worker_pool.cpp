#include "lyricsd/worker_pool.h"

namespace vl::lyricsd {

WorkerPool::WorkerPool(size_t threads) {
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        tasks_.push_back(std::move(task));
        waiting_ = tasks_.size();
    }
    ready_.notify_one();
}

void WorkerPool::shutdown() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void WorkerPool::Work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> hold(lock_);
            ready_.wait(hold, [this] { return stopping_ || !tasks_.empty(); });
            // Connections accepted before the stop are still served.
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            waiting_ = tasks_.size();
        }
        task();
    }
}

}  // namespace vl::lyricsd

/*
 * Runs queued tasks on a fixed set of threads that all loop in Work over one shared deque guarded
 * by lock_. Enqueue appends a task and wakes one thread. Shutdown sets stopping_, wakes every
 * thread and joins them. A thread leaves only when stopping_ is set and the deque is empty, so
 * tasks queued before the stop still run.
 */
#include "lyricsd/worker_pool.h"

namespace vl::lyricsd {

WorkerPool::WorkerPool(size_t threads) {
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() { Shutdown(); }

void WorkerPool::Enqueue(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        tasks_.push_back(std::move(task));
    }
    // Notified after the lock is released, so the woken thread does not block on lock_ straight
    // away.
    ready_.notify_one();
}

void WorkerPool::Shutdown() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A second call, such as the destructor after an explicit Shutdown, finds no threads and
        // returns.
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
            // Tasks given before the stop still run.
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs outside the lock, so other threads can take tasks meanwhile and a task may call
        // Enqueue without deadlock.
        task();
    }
}

}  // namespace vl::lyricsd

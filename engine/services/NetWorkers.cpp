#include "engine/services/NetWorkers.h"

namespace stage::net {

NetWorkers::NetWorkers(size_t maxThreads) : maxThreads_(maxThreads > 0 ? maxThreads : 1) {}

NetWorkers::~NetWorkers() { shutdown(); }

void NetWorkers::submit(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (joined_) {
        lock.unlock();
        job();  // no threads left: finish the job (it sees stopping()) on the caller's thread
        return;
    }
    jobs_.push_back(std::move(job));
    if (idle_ < jobs_.size() && threads_.size() < maxThreads_) threads_.emplace_back([this] { loop(); });
    lock.unlock();
    wake_.notify_one();
}

void NetWorkers::shutdown() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (joined_) return;
        stopping_ = true;
        joined_ = true;
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& t : threads) t.join();
    // Threads leave only once the queue is empty, but with no thread ever started a job may remain.
    std::deque<std::function<void()>> rest;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rest.swap(jobs_);
    }
    for (auto& job : rest) job();
}

void NetWorkers::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!jobs_.empty()) {
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        if (stopping_) return;
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
    }
}

}  // namespace stage::net

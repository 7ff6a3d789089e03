// A small pool of threads for blocking network transfers. Threads start on demand up to a cap and live
// until the pool is destroyed. Every submitted job runs exactly once, even during shutdown (then with
// stopping() already true), so a job's bookkeeping (MainQueue::endWork) is never skipped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace stage::net {

class NetWorkers {
public:
    explicit NetWorkers(size_t maxThreads);
    ~NetWorkers();  // same as shutdown()

    NetWorkers(const NetWorkers&) = delete;
    NetWorkers& operator=(const NetWorkers&) = delete;

    void submit(std::function<void()> job);

    // Raises stopping(), runs what is still queued, joins every thread. Idempotent.
    void shutdown();

    // Jobs poll this to abort a transfer early.
    const std::atomic<bool>& stopping() const { return stopping_; }

private:
    void loop();

    const size_t maxThreads_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool joined_ = false;
};

}  // namespace stage::net

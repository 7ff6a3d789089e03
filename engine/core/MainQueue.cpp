/*
 * Carries functions from other threads to the one that drains the queue, and counts work in flight
 * so that waitIdle can tell when nothing is left. A worker must post its result before endWork, or
 * waitIdle could report idle too early.
 */
#include "engine/core/MainQueue.h"

namespace stage {

MainQueue& mainQueue() {
    static MainQueue queue;
    return queue;
}

void MainQueue::post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    changed_.notify_all();
}

void MainQueue::beginWork() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++inFlight_;
}

void MainQueue::endWork() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (inFlight_ > 0) --inFlight_;
    }
    changed_.notify_all();
}

size_t MainQueue::inFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inFlight_;
}

size_t MainQueue::drain() {
    size_t ran = 0;
    for (;;) {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Swapping the batch out lets the functions run without the lock, so they may post
            // more; the loop runs those too.
            batch.swap(queue_);
        }
        if (batch.empty()) return ran;
        for (auto& fn : batch) {
            fn();
            ++ran;
        }
    }
}

bool MainQueue::waitIdle(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        drain();
        std::unique_lock<std::mutex> lock(mutex_);
        if (inFlight_ == 0 && queue_.empty()) return true;
        // Wakes for new results or finished work, then drains again; false means the timeout
        // passed first.
        if (!changed_.wait_until(lock, deadline, [&] { return !queue_.empty() || inFlight_ == 0; })) return false;
    }
}

}  // namespace stage

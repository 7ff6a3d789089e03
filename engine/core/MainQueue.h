// Hand-over point between worker threads and the main (rendering) thread.
// Workers post results; the director drains them at a frame boundary, so every
// completion handler of the game runs on the main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace stage {

class MainQueue {
public:
    // Any thread: queue fn to run on the main thread.
    void post(std::function<void()> fn);

    // Work in flight (a request or download whose result has not been posted yet).
    // Workers call beginWork when the job is created and endWork right after posting its result.
    void beginWork();
    void endWork();
    size_t inFlight() const;

    // Main thread: runs everything posted so far (and what those callbacks post). Returns how many ran.
    size_t drain();

    // Main thread: drains until nothing is in flight and nothing is queued, or the timeout passes.
    // Returns true when idle was reached.
    bool waitIdle(std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::function<void()>> queue_;
    size_t inFlight_ = 0;
};

// The process-wide queue that the director drains every frame.
MainQueue& mainQueue();

}  // namespace stage

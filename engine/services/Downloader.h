// Downloads files on worker threads. A file is written to a temporary name beside its target and renamed
// over the target only when complete; a failed task leaves neither the temporary nor a new target (an
// older file already at the target is kept). Results reach the slots below through the main queue; the
// slot's content at delivery time is what gets called. Destroy on the main thread: results still queued
// for a destroyed downloader are dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/MainQueue.h"
#include "engine/services/CurlTransfer.h"
#include "engine/services/NetWorkers.h"

namespace stage {

struct DownloadTask {
    std::string requestURL;
    std::string storagePath;
    std::string identifier;
};

class Downloader {
public:
    // errorCode values of onTaskError; errorCodeInternal carries the detail named beside each.
    enum Error : int {
        kErrorInvalidParams = -1,  // empty storage path, refused URL (internal: 0)
        kErrorNetwork = -2,        // could not connect or transfer (internal: CURLcode)
        kErrorHttpStatus = -3,     // server answered >= 400 (internal: the status)
        kErrorTooLarge = -4,       // body above kMaxFileBytes (internal: CURLcode)
        kErrorFileOperation = -5,  // temporary file or rename failed (internal: errno)
        kErrorAborted = -6,        // downloader destroyed mid-transfer (internal: 0)
    };
    static constexpr size_t kWorkerThreads = 4;
    static constexpr int kConnectTimeout = 30;  // seconds
    static constexpr net::TimeLimits kDefaultTimeLimits{std::chrono::seconds(15), std::chrono::seconds(120)};

    using SuccessHandler = std::function<void(const DownloadTask&)>;
    using ErrorHandler =
        std::function<void(const DownloadTask&, int errorCode, int errorCodeInternal, const std::string& errorStr)>;

    explicit Downloader(MainQueue& queue = mainQueue());
    ~Downloader();  // aborts transfers in flight and joins the workers

    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Main thread. Starts at once; the result arrives at a later drain of the main queue.
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& url, const std::string& storagePath,
                                                               const std::string& identifier = "");

    // Stall and overall limits for tasks created after the call; a task that runs into one fails with
    // kErrorNetwork. Main thread.
    void setTimeLimits(net::TimeLimits limits) { limits_ = limits; }
    net::TimeLimits getTimeLimits() const { return limits_; }

    SuccessHandler onFileTaskSuccess;
    ErrorHandler onTaskError;

private:
    struct Outcome {
        int code = 0;  // 0: success
        int internal = 0;
        std::string message;
    };
    Outcome fetchTo(const DownloadTask& task, net::TimeLimits limits);
    void deliver(const std::shared_ptr<const DownloadTask>& task, Outcome outcome);

    MainQueue& queue_;
    net::TimeLimits limits_ = kDefaultTimeLimits;
    std::shared_ptr<std::atomic<bool>> alive_;
    net::NetWorkers workers_;
};

}  // namespace stage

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

    SuccessHandler onFileTaskSuccess;
    ErrorHandler onTaskError;

private:
    struct Outcome {
        int code = 0;  // 0: success
        int internal = 0;
        std::string message;
    };
    Outcome fetchTo(const DownloadTask& task);
    void deliver(std::shared_ptr<const DownloadTask> task, Outcome outcome);

    MainQueue& queue_;
    std::shared_ptr<std::atomic<bool>> alive_;
    net::NetWorkers workers_;
};

}  // namespace stage

/*
 * Runs each download as one job: createDownloadFileTask checks the parameters, a worker runs
 * fetchTo, and deliver posts the Outcome to the main queue, where a handler is called. beginWork
 * is matched by the endWork in deliver, so each path through a task has to reach deliver exactly
 * once. Workers use the Downloader directly and must be joined before its members go, while posted
 * results can outlive it and check alive_ first.
 */
#include "engine/services/Downloader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/services/CurlTransfer.h"
#include "engine/services/UrlPolicy.h"

namespace stage {

namespace {

// A unique temporary beside the target: two tasks for one path never share a temporary.
class TempFile {
public:
    // The template must end in six X and a zero, and mkstemp rewrites it in place: "a.png" becomes
    // "a.png.download-" plus six characters. path_ is set only on success, so the destructor never
    // unlinks a name that was not created.
    explicit TempFile(const std::string& target) {
        std::vector<char> name(target.begin(), target.end());
        static const char kSuffix[] = ".download-XXXXXX";
        name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);  // with the terminating zero
        fd_ = ::mkstemp(name.data());
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        path_ = name.data();
        ::fchmod(fd_, 0644);  // mkstemp's 0600 would hide the file from the host side
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty() && !kept_) ::unlink(path_.c_str());
    }
    bool valid() const { return fd_ >= 0; }
    int error() const { return error_; }

    // A short write is continued from where it stopped. On failure errno is kept in error_,
    // because transfer reports only SinkFailed and fetchTo needs the reason.
    bool write(const char* data, size_t n) {
        while (n > 0) {
            ssize_t w = ::write(fd_, data, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                return false;
            }
            data += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }

    // fsync, close and rename over the target; on failure the destructor removes the temporary.
    bool commit(const std::string& target) {
        if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
            error_ = errno;
            fd_ = -1;
            return false;
        }
        // The descriptor is closed, so the destructor must not close the number again; another
        // thread may already have reused it.
        fd_ = -1;
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            error_ = errno;
            return false;
        }
        kept_ = true;
        return true;
    }

private:
    int fd_ = -1;
    int error_ = 0;
    std::string path_;
    bool kept_ = false;
};

}  // namespace

Downloader::Downloader(MainQueue& queue)
    : queue_(queue), alive_(std::make_shared<std::atomic<bool>>(true)), workers_(kWorkerThreads) {}

// The flag is cleared first, so results posted while shutdown joins the workers are dropped when
// the queue drains.
Downloader::~Downloader() {
    alive_->store(false);
    workers_.shutdown();
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& url,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier) {
    auto task = std::make_shared<const DownloadTask>(DownloadTask{url, storagePath, identifier});
    trace::emit("download", {{"url", url}, {"path", storagePath}});
    queue_.beginWork();

    std::string problem = net::urlProblem(url);
    if (problem.empty() && storagePath.empty()) problem = "empty storage path";
    // Refused tasks go through the queue as well, so the caller holds the returned task before a
    // handler hears of it.
    if (!problem.empty()) {
        deliver(task, Outcome{kErrorInvalidParams, 0, problem});
        return task;
    }
    // The limits are copied now, so a later setTimeLimits neither changes this task nor races with
    // the worker.
    workers_.submit([this, task, limits = limits_] { deliver(task, fetchTo(*task, limits)); });
    return task;
}

// Worker thread.
Downloader::Outcome Downloader::fetchTo(const DownloadTask& task, net::TimeLimits limits) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(task.storagePath).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);  // failure shows up in mkstemp

    // Created before the transfer, so an unwritable place fails without any network traffic. Its
    // destructor removes the temporary on each return that did not commit.
    TempFile temp(task.storagePath);
    if (!temp.valid()) {
        return {kErrorFileOperation, temp.error(),
                std::string("cannot create a temporary file: ") + std::strerror(temp.error())};
    }
    net::TransferOptions options;
    options.maxBytes = net::kMaxFileBytes;
    options.connectTimeoutSeconds = kConnectTimeout;
    options.limits = limits;
    options.abort = &workers_.stopping();
    net::TransferResult result =
        net::transfer(task.requestURL, options, [&temp](const char* data, size_t n) { return temp.write(data, n); });

    switch (result.status) {
        case net::TransferStatus::Ok:
            if (!temp.commit(task.storagePath)) {
                return {kErrorFileOperation, temp.error(),
                        std::string("cannot store the file: ") + std::strerror(temp.error())};
            }
            return {};
        case net::TransferStatus::BadUrl: return {kErrorInvalidParams, 0, result.error};
        // The server's error page may already be in the temporary; without a commit it is removed
        // on return.
        case net::TransferStatus::HttpError:
            return {kErrorHttpStatus, static_cast<int>(result.httpCode), result.error};
        case net::TransferStatus::TooLarge: return {kErrorTooLarge, result.curlCode, result.error};
        case net::TransferStatus::SinkFailed:
            return {kErrorFileOperation, temp.error(),
                    std::string("cannot write the file: ") + std::strerror(temp.error())};
        case net::TransferStatus::Aborted: return {kErrorAborted, 0, result.error};
        case net::TransferStatus::Network: break;
    }
    return {kErrorNetwork, result.curlCode, result.error};
}

// Any thread: hands the result to the main queue, then closes the job's in-flight count.
void Downloader::deliver(const std::shared_ptr<const DownloadTask>& task, Outcome outcome) {
    // The closure holds its own copy of alive, so the test works even after the Downloader is
    // gone, and no member may be used before it. Posting precedes endWork so that the count drops
    // only once the result is queued.
    queue_.post([this, alive = alive_, task, outcome = std::move(outcome)] {
        if (!alive->load()) return;
        bool ok = outcome.code == 0;
        if (!ok) {
            STAGE_LOGD("Downloader", "\"%s\" failed: %s", task->requestURL.c_str(), outcome.message.c_str());
        }
        trace::emit("download_done", {{"path", task->storagePath}, {"ok", ok}});
        // Call copies: a handler may replace its own slot while it runs.
        if (ok) {
            if (SuccessHandler handler = onFileTaskSuccess) handler(*task);
        } else if (ErrorHandler handler = onTaskError) {
            handler(*task, outcome.code, outcome.internal, outcome.message);
        }
    });
    queue_.endWork();
}

}  // namespace stage

/*
 * Runs requests on worker threads and returns each response through the main queue. send creates
 * the response and raises the in-flight count; a worker or the address check fills it in, and
 * deliver posts it and lowers the count. The response needs no lock, because the worker has
 * finished with its content before deliver posts it. Callbacks run only if the client still exists
 * when the queue drains.
 */
#include "engine/services/HttpClient.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/services/CurlTransfer.h"
#include "engine/services/UrlPolicy.h"

namespace stage {

HttpClient::HttpClient(MainQueue& queue)
    : queue_(queue), alive_(std::make_shared<std::atomic<bool>>(true)), workers_(kWorkerThreads) {}

// The flag is cleared before the join, so responses the workers still post are dropped instead of
// calling back with a destroyed client.
HttpClient::~HttpClient() {
    alive_->store(false);
    workers_.shutdown();
}

void HttpClient::setTimeLimits(net::TimeLimits limits) {
    stallMs_ = limits.stall.count();
    totalMs_ = limits.total.count();
}

// Workers call this when a request starts, so new limits also reach requests that are still
// waiting for a thread.
net::TimeLimits HttpClient::getTimeLimits() const {
    return {std::chrono::milliseconds(stallMs_.load()), std::chrono::milliseconds(totalMs_.load())};
}

void HttpClient::send(const std::shared_ptr<HttpRequest>& request) {
    if (!request) {
        STAGE_LOGW("HttpClient", "send: null request ignored");
        return;
    }
    trace::emit("http", {{"url", request->url}, {"tag", request->tag}});
    auto response = std::make_shared<HttpResponse>(request);
    queue_.beginWork();

    // Refused addresses fail the same way as a failed transfer, just without a worker.
    if (std::string problem = net::urlProblem(request->url); !problem.empty()) {
        response->setErrorBuffer(problem);
        deliver(response);
        return;
    }

    workers_.submit([this, response] {
        net::TransferOptions options;
        options.connectTimeoutSeconds = connectTimeout_.load();
        options.maxBytes = net::kMaxResponseBytes;
        options.limits = getTimeLimits();
        options.abort = &workers_.stopping();
        std::vector<char>& data = *response->getResponseData();
        net::TransferResult result =
            net::transfer(response->getHttpRequest()->url, options, [&data](const char* bytes, size_t n) {
                data.insert(data.end(), bytes, bytes + n);
                return true;
            });
        // Set on failure too: a transfer cut off by a time limit keeps the status it had already
        // received, or 0 if none arrived.
        response->setResponseCode(result.httpCode);
        response->setSucceed(result.ok());
        if (!result.ok()) {
            response->setErrorBuffer(result.error);
            // A partial body is not a body: keep only a complete error page (HTTP status failures).
            if (result.status != net::TransferStatus::HttpError) data.clear();
        }
        deliver(response);
    });
}

// Any thread: hands the response to the main queue, then closes the job's in-flight count.
void HttpClient::deliver(const std::shared_ptr<HttpResponse>& response) {
    queue_.post([this, alive = alive_, response] {
        if (!alive->load()) return;
        HttpRequest* request = response->getHttpRequest();
        if (!response->isSucceed()) {
            STAGE_LOGD("HttpClient", "request \"%s\" failed: %s", request->url.c_str(),
                       response->getErrorBuffer().c_str());
        }
        trace::emit("http_done", {{"url", request->url},
                                  {"ok", response->isSucceed()},
                                  {"bytes", response->getResponseData()->size()}});
        // The raw response pointer is good for the length of the call, as the closure shares
        // ownership of the response.
        if (request->callback) request->callback(this, response.get());
    });
    queue_.endWork();
}

}  // namespace stage

// Asynchronous HTTP GET on worker threads. Every response, failures included (an empty or malformed URL
// too), is delivered through the main queue, never from inside send(). Destroy the client on the main
// thread: responses still queued for a destroyed client are dropped, not delivered.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MainQueue.h"
#include "engine/services/CurlTransfer.h"
#include "engine/services/NetWorkers.h"

namespace stage {

class HttpClient;
class HttpResponse;

struct HttpRequest {
    enum class Type { GET };
    using Callback = std::function<void(HttpClient*, HttpResponse*)>;

    Type type = Type::GET;
    std::string url;
    std::string tag;    // free text for the caller, echoed in the trace
    Callback callback;  // may be empty
};

class HttpResponse {
public:
    explicit HttpResponse(std::shared_ptr<HttpRequest> request) : request_(std::move(request)) {}

    HttpRequest* getHttpRequest() const { return request_.get(); }
    bool isSucceed() const { return succeed_; }
    std::vector<char>* getResponseData() { return &data_; }  // the handler may append to it
    long getResponseCode() const { return code_; }           // 0 when no HTTP response arrived
    const std::string& getErrorBuffer() const { return error_; }

    void setSucceed(bool ok) { succeed_ = ok; }
    void setResponseCode(long code) { code_ = code; }
    void setErrorBuffer(std::string error) { error_ = std::move(error); }

private:
    std::shared_ptr<HttpRequest> request_;
    bool succeed_ = false;
    long code_ = 0;
    std::vector<char> data_;
    std::string error_;
};

class HttpClient {
public:
    static constexpr int kDefaultConnectTimeout = 30;  // seconds
    static constexpr net::TimeLimits kDefaultTimeLimits{std::chrono::seconds(15), std::chrono::seconds(30)};
    static constexpr size_t kWorkerThreads = 4;

    explicit HttpClient(MainQueue& queue = mainQueue());
    ~HttpClient();  // aborts transfers in flight and joins the workers

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Main thread. A null request is ignored.
    void send(const std::shared_ptr<HttpRequest>& request);

    // Applies to requests whose transfer starts after the call (read when a worker picks a request up).
    void setTimeoutForConnect(int seconds) { connectTimeout_ = seconds; }
    int getTimeoutForConnect() const { return connectTimeout_; }

    // Stall and overall limits, read like the connect timeout; a request that runs into one fails.
    void setTimeLimits(net::TimeLimits limits);
    net::TimeLimits getTimeLimits() const;

private:
    void deliver(const std::shared_ptr<HttpResponse>& response);

    MainQueue& queue_;
    std::atomic<int> connectTimeout_{kDefaultConnectTimeout};
    std::atomic<long long> stallMs_{kDefaultTimeLimits.stall.count()};
    std::atomic<long long> totalMs_{kDefaultTimeLimits.total.count()};
    std::shared_ptr<std::atomic<bool>> alive_;  // false once destroyed: queued deliveries then do nothing
    net::NetWorkers workers_;
};

}  // namespace stage

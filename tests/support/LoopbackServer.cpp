/*
 * Serves canned HTTP answers to tests from a background thread, and holds a port on which
 * connections are refused. Each route helper registers a handler that first counts the request
 * under its path, then answers; the counts are shared between handler threads and the test thread
 * under a mutex, with a condition variable to wake waiters. Routes go in before start(), which
 * moves the blocking accept loop onto its own thread. At the end, stalled handlers are let go
 * before the loop is stopped and joined.
 */
#include "tests/support/LoopbackServer.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {
constexpr const char* kHost = "127.0.0.1";
constexpr auto kStallCap = std::chrono::seconds(30);  // a forgotten release() still ends
}  // namespace

LoopbackServer::LoopbackServer() {
    // Enough handler threads for stalled requests of two clients, whatever the machine's core count.
    server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
    // Bound (and listening) from the start, so url() is valid while routes are still being added.
    port_ = server_.bind_to_any_port(kHost);
}

// Stalled handlers are released first: the accept loop's thread ends only after its handlers do,
// so the join could otherwise wait out the stall cap. Without a successful start() there is no
// thread to stop.
LoopbackServer::~LoopbackServer() {
    release();
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

// The key is the path as registered, so hits() must be asked with that same string. The lock is
// dropped before notifying, so a woken waiter can take it at once.
void LoopbackServer::count(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits_[path];
    }
    hit_.notify_all();
}

int LoopbackServer::hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

// A hit counted before the call satisfies the wait immediately. Nothing tells the caller whether
// the limit passed instead; hits() does.
void LoopbackServer::waitForHit(const std::string& path, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    hit_.wait_for(lock, limit, [&] { return hits_.count(path) > 0; });
}

void LoopbackServer::serve(const std::string& path, std::string body, int status, std::string contentType) {
    server_.Get(path, [this, path, body = std::move(body), status,
                       contentType = std::move(contentType)](const httplib::Request&, httplib::Response& res) {
        count(path);
        res.status = status;
        res.set_content(body, contentType.c_str());
    });
}

void LoopbackServer::serveChunked(const std::string& path, size_t bytes, char fill) {
    server_.Get(path, [this, path, bytes, fill](const httplib::Request&, httplib::Response& res) {
        count(path);
        // The provider is called repeatedly after this handler has returned, so its progress lives
        // on the heap, shared by copies of the lambda and fresh for each request.
        auto sent = std::make_shared<size_t>(0);
        res.set_chunked_content_provider("application/octet-stream",
                                         [bytes, fill, sent](size_t, httplib::DataSink& sink) {
                                             if (*sent >= bytes) {
                                                 sink.done();
                                                 return true;
                                             }
                                             // For 100000 bytes the pieces are 65536 and then
                                             // 34464; the third call finds everything sent and
                                             // finishes.
                                             std::string piece(std::min<size_t>(64 * 1024, bytes - *sent), fill);
                                             *sent += piece.size();
                                             return sink.write(piece.data(), piece.size());
                                         });
    });
}

void LoopbackServer::redirect(const std::string& path, std::string location, int status) {
    server_.Get(path, [this, path, location = std::move(location), status](const httplib::Request&,
                                                                           httplib::Response& res) {
        count(path);
        res.status = status;
        res.set_header("Location", location);
    });
}

void LoopbackServer::stall(const std::string& path, std::string body, int status) {
    server_.Get(path, [this, path, body = std::move(body), status](const httplib::Request&, httplib::Response& res) {
        count(path);
        auto until = std::chrono::steady_clock::now() + kStallCap;
        // Polling needs no wake-up from release(). The flag is not reset, so after one release
        // later stalled requests are answered without delay.
        while (!released_ && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        res.status = status;
        res.set_content(body, "application/octet-stream");
    });
}

bool LoopbackServer::start() {
    // A second call is refused too, since assigning to a running std::thread would terminate the
    // process.
    if (port_ <= 0 || thread_.joinable()) return false;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    return true;
}

void LoopbackServer::release() { released_ = true; }

std::string LoopbackServer::url(const std::string& path) const {
    return "http://" + std::string(kHost) + ":" + std::to_string(port_) + path;
}

RefusingPort::RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the kernel choose a free port; getsockname then reads back which one. If a step
    // fails, port_ stays -1.
    addr.sin_port = 0;
    ::inet_pton(AF_INET, kHost, &addr.sin_addr);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port_ = ntohs(addr.sin_port);
    }
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
}

std::string RefusingPort::url(const std::string& path) const {
    return "http://" + std::string(kHost) + ":" + std::to_string(port_) + path;
}

}  // namespace testsupport

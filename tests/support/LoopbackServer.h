// A real HTTP server on 127.0.0.1 at an ephemeral port, for tests of the network services. The port is
// bound at construction (url() works at once); register routes, call start(), point clients at url(path).
// Clients that connect before start() wait in the listen queue. The destructor releases stalled handlers
// and stops the server.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace testsupport {

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Routes: register before start().
    httplib::Server& http() { return server_; }
    void serve(const std::string& path, std::string body, int status = 200,
               std::string contentType = "application/octet-stream");
    void serveChunked(const std::string& path, size_t bytes, char fill = 'x');  // no Content-Length
    void redirect(const std::string& path, std::string location, int status = 302);
    // Holds the request open until release() (or the server stops), then answers with body and status.
    void stall(const std::string& path, std::string body = "late", int status = 200);

    bool start();  // runs the accept loop; false when no port could be bound
    void release();

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    int hits(const std::string& path) const;  // requests that reached path so far
    // Returns once a request has reached path, or when `limit` has passed.
    void waitForHit(const std::string& path, std::chrono::milliseconds limit) const;

private:
    void count(const std::string& path);

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<bool> released_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable hit_;
    std::map<std::string, int> hits_;
};

// A 127.0.0.1 port that refuses connections while this object lives: bound, never listening, so no
// other process can take it meanwhile.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;

private:
    int fd_ = -1;
    int port_ = -1;
};

}  // namespace testsupport

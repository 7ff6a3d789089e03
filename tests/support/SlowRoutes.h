// Routes for a LoopbackServer that answer slowly: headers at once, then one byte per interval.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/services/CurlTransfer.h"
#include "tests/support/LoopbackServer.h"

namespace testsupport {

// The gap of the tests' dribble routes, and short time limits to meet them with. The stall limit is 12 gaps,
// so a busy machine (a sanitizer build) cannot make the dribble look like a stall.
inline constexpr std::chrono::milliseconds kDribbleGap{50};
inline constexpr stage::net::TimeLimits kShortLimits{12 * kDribbleGap, std::chrono::milliseconds(2000)};

// Sends `bytes` bytes one at a time, `interval` apart, with no Content-Length. A forgotten client still ends:
// a write to a closed connection fails and stops the route.
inline void dribble(LoopbackServer& server, const std::string& path, std::chrono::milliseconds interval,
                    size_t bytes) {
    server.http().Get(path, [interval, bytes](const httplib::Request&, httplib::Response& res) {
        auto sent = std::make_shared<size_t>(0);
        res.set_chunked_content_provider("application/octet-stream",
                                         [interval, bytes, sent](size_t, httplib::DataSink& sink) {
                                             if (*sent >= bytes) {
                                                 sink.done();
                                                 return true;
                                             }
                                             if (*sent > 0) std::this_thread::sleep_for(interval);
                                             ++*sent;
                                             return sink.write("d", 1);
                                         });
    });
}

}  // namespace testsupport

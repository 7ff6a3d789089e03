/*
 * Sends requests through the HTTP client to a local test server and checks what comes back: body
 * bytes, status code, error text, redirects, size and time limits, and trace lines. The fixture
 * registers its routes, starts the server, and gives the client a queue through which responses
 * are delivered. A test sends a request and then waits for the queue to go idle; results may be
 * read only after that wait, since the callback never runs inside send(). Callbacks write into
 * locals of the test or helper, so those must outlive the wait.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/base/Trace.h"
#include "engine/core/MainQueue.h"
#include "engine/services/HttpClient.h"
#include "engine/services/UrlPolicy.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SlowRoutes.h"

using stage::HttpClient;
using stage::HttpRequest;
using stage::HttpResponse;
using testsupport::LoopbackServer;
using testsupport::RefusingPort;

namespace {

// An upper bound on waiting, not a delay: a wait ends as soon as the queue is idle, and a test
// fails if it is still busy after this long.
constexpr auto kIdle = std::chrono::seconds(20);

// Every byte value, zeros included, so that nothing on the way treats the body as text.
std::string binaryBody(size_t size) {
    std::string body(size, '\0');
    // 7 is odd, so i * 7 runs through all 256 values in each block of 256 bytes. Adding i / 256
    // shifts every block by one: byte 0 is 0 and byte 256 is 1, so a lost or swapped block shows
    // up in the comparison.
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    return body;
}

// A copy of what the callback saw, readable after the response is gone. The code starts at -1
// because 0 is a real result, reported when no HTTP status was received.
struct Delivery {
    int calls = 0;
    HttpClient* client = nullptr;
    bool ok = false;
    long code = -1;
    std::string body;
    std::string error;
    std::string tag;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.serve("/hello", "hello world", 200, "text/plain");
        server.serve("/binary", binaryBody(100000));
        server.serve("/missing", "no such page", 404, "text/plain");
        server.serve("/limit", std::string(stage::net::kMaxResponseBytes, 'a'));
        server.serve("/over", std::string(stage::net::kMaxResponseBytes + 1, 'a'));
        server.serveChunked("/limit-chunked", stage::net::kMaxResponseBytes);
        server.serveChunked("/over-chunked", stage::net::kMaxResponseBytes + 1);
        server.redirect("/to-file", "file:///etc/passwd");
        server.redirect("/to-hello", "/hello");
        // /hop/N redirects to /hop/N-1; /hop/0 answers.
        for (int i = 1; i <= 6; ++i) server.redirect("/hop/" + std::to_string(i), "/hop/" + std::to_string(i - 1));
        server.serve("/hop/0", "landed", 200, "text/plain");
        server.stall("/stall");
        testsupport::dribble(server, "/dribble", testsupport::kDribbleGap, 1000);  // 50 s in all
        testsupport::dribble(server, "/slow", testsupport::kDribbleGap, 10);
        // Starts only after all the routes are in place, so no request can arrive before its route
        // exists.
        ASSERT_TRUE(server.start());
    }

    // Sends one GET and returns what reached the callback once the queue is idle.
    Delivery fetch(const std::string& url, const std::string& tag = "t") {
        Delivery d;
        auto request = std::make_shared<HttpRequest>();
        request->url = url;
        request->tag = tag;
        // Captures d by reference, so the wait below has to finish before fetch returns.
        request->callback = [&d](HttpClient* c, HttpResponse* r) {
            ++d.calls;
            d.client = c;
            d.ok = r->isSucceed();
            d.code = r->getResponseCode();
            // Copied by iterator range rather than as a C string, which would end at the first
            // zero byte.
            d.body.assign(r->getResponseData()->begin(), r->getResponseData()->end());
            d.error = r->getErrorBuffer();
            d.tag = r->getHttpRequest()->tag;
        };
        client->send(request);
        // Holds even for a URL that is refused at once: such a failure also has to go through the
        // queue.
        EXPECT_EQ(d.calls, 0) << "delivered from inside send()";
        EXPECT_TRUE(queue.waitIdle(kIdle));
        return d;
    }

    LoopbackServer server;
    stage::MainQueue queue;
    // Declared after the queue, so it is built later and destroyed earlier, while the queue it was
    // given still exists. The pointer lets a test destroy the client early.
    std::unique_ptr<HttpClient> client = std::make_unique<HttpClient>(queue);
};

TEST_F(HttpClientTest, DeliversBodyByteForByte) {
    Delivery d = fetch(server.url("/binary"), "Get Response");
    EXPECT_EQ(d.calls, 1);
    EXPECT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.code, 200);
    EXPECT_EQ(d.body, binaryBody(100000));
    EXPECT_EQ(d.client, client.get());
    EXPECT_EQ(d.tag, "Get Response");
}

TEST_F(HttpClientTest, FailuresAreDeliveredOnceAndAsynchronously) {
    RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    struct Case {
        const char* name;
        std::string url;
        // The last status received: 0 if the request never got an answer, 302 if the redirect was
        // not followed, 200 if the headers were fine but the body grew too large.
        long code;
    };
    const Case cases[] = {
        {"http status 404", server.url("/missing"), 404},
        {"connection refused", refusing.url("/x"), 0},
        {"empty url", "", 0},
        {"no scheme", "127.0.0.1/hello", 0},
        {"port out of range", "http://127.0.0.1:99999/x", 0},
        {"unclosed bracket", "http://[127.0.0.1/x", 0},
        {"no host", "http://:80/x", 0},
        {"scheme only", "http://", 0},
        {"file scheme", "file:///etc/passwd", 0},
        {"ftp scheme", "ftp://127.0.0.1/x", 0},
        {"redirect to file", server.url("/to-file"), 302},
        {"six redirects", server.url("/hop/6"), 302},
        {"over the size bound", server.url("/over"), 200},
        {"over the size bound, chunked", server.url("/over-chunked"), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Delivery d = fetch(c.url);
        EXPECT_EQ(d.calls, 1);
        EXPECT_FALSE(d.ok);
        EXPECT_FALSE(d.error.empty());
        EXPECT_EQ(d.code, c.code);
        // Only the 404 keeps its body. An oversized response must not hand over the part that had
        // already arrived.
        if (c.code != 404) {
            EXPECT_TRUE(d.body.empty()) << d.body.substr(0, 80);
        }
    }
    EXPECT_EQ(queue.inFlight(), 0u);
}

TEST_F(HttpClientTest, ServersThatNeverFinishRunIntoTheTimeLimits) {
    EXPECT_EQ(client->getTimeLimits().stall, std::chrono::seconds(15));
    EXPECT_EQ(client->getTimeLimits().total, std::chrono::seconds(30));
    // Set after the defaults are checked and before any request, so that the endless routes fail
    // within seconds.
    client->setTimeLimits(testsupport::kShortLimits);
    struct Case {
        const char* name;
        const char* path;
        bool ok;
        const char* says;  // in the error text
    };
    // /dribble sends a byte every 50 ms, so the 0.6 s stall limit never trips and only the 2.0 s
    // total ends it. /slow sends 10 bytes in about 0.5 s, inside both limits.
    const Case cases[] = {
        {"accepts and never answers", "/stall", false, "no data for 0.6 s"},
        {"a byte every 50 ms without end", "/dribble", false, "not finished after 2.0 s"},
        {"slow but steady, within the limits", "/slow", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto started = std::chrono::steady_clock::now();
        Delivery d = fetch(server.url(c.path));
        // Well below the default 15 s and 30 s, so this fails if the short limits are ignored.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(d.calls, 1);
        EXPECT_EQ(d.ok, c.ok) << d.error;
        // An empty search text is found at position 0, so the successful case passes here whatever
        // the error text is.
        EXPECT_NE(d.error.find(c.says), std::string::npos) << d.error;
        EXPECT_EQ(d.body, c.ok ? std::string(10, 'd') : "");
    }
}

TEST_F(HttpClientTest, ErrorPageBodyIsKept) {
    Delivery d = fetch(server.url("/missing"));
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.body, "no such page");
}

TEST_F(HttpClientTest, FollowsUpToFiveHttpRedirects) {
    Delivery one = fetch(server.url("/to-hello"));
    EXPECT_TRUE(one.ok) << one.error;
    EXPECT_EQ(one.body, "hello world");

    // /hop/5 takes exactly five redirects to reach /hop/0. The failure table asks for /hop/6, one
    // more than is allowed.
    Delivery five = fetch(server.url("/hop/5"));
    EXPECT_TRUE(five.ok) << five.error;
    EXPECT_EQ(five.body, "landed");
}

TEST_F(HttpClientTest, BodyExactlyAtTheBoundSucceeds) {
    // A chunked response announces no total length, so there the bound can only be applied to
    // bytes as they arrive.
    for (const char* path : {"/limit", "/limit-chunked"}) {
        SCOPED_TRACE(path);
        Delivery d = fetch(server.url(path));
        EXPECT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.body.size(), stage::net::kMaxResponseBytes);
    }
}

TEST_F(HttpClientTest, ManyRequestsAtOnceAllArrive) {
    constexpr int kCount = 12;  // more than the worker threads
    std::vector<std::string> bodies(kCount);
    int calls = 0;
    for (int i = 0; i < kCount; ++i) {
        auto request = std::make_shared<HttpRequest>();
        request->url = server.url(i % 2 ? "/hello" : "/binary");
        // i is captured by value, so each callback fills its own slot whatever order the responses
        // arrive in.
        request->callback = [&, i](HttpClient*, HttpResponse* r) {
            ++calls;
            if (r->isSucceed()) bodies[i].assign(r->getResponseData()->begin(), r->getResponseData()->end());
        };
        client->send(request);
    }
    ASSERT_TRUE(queue.waitIdle(kIdle));
    EXPECT_EQ(calls, kCount);
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(bodies[i], i % 2 ? "hello world" : binaryBody(100000)) << i;
}

TEST_F(HttpClientTest, TracesHandOverAndDelivery) {
    std::vector<std::string> lines;
    stage::trace::setSink([&lines](const std::string& line) { lines.push_back(line); });
    auto request = std::make_shared<HttpRequest>();
    request->url = server.url("/hello");
    request->tag = "Get Response";
    client->send(request);
    // The hand-over is traced inside send(), before the queue has been waited on.
    ASSERT_EQ(lines.size(), 1u);
    // Sends a second request and drains the queue for both, giving two hand-over lines followed by
    // two delivery lines.
    fetch("");
    // The sink refers to the local lines, so it is removed before that vector goes away.
    stage::trace::setSink({});

    ASSERT_EQ(lines.size(), 4u);
    // The ordered JSON type keeps keys as written, which lets the checks below compare their order
    // too.
    auto field = [](const std::string& line) { return nlohmann::ordered_json::parse(line); };
    auto sent = field(lines[0]);
    EXPECT_EQ(sent["ev"], "http");
    EXPECT_EQ(sent["url"], server.url("/hello"));
    EXPECT_EQ(sent["tag"], "Get Response");
    std::vector<std::string> keys;
    for (auto it = sent.begin(); it != sent.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"t", "f", "ev", "url", "tag"}));

    // The empty URL fails without a worker, so it may be delivered first; find each by url.
    for (size_t i = 2; i < 4; ++i) {
        auto done = field(lines[i]);
        EXPECT_EQ(done["ev"], "http_done");
        keys.clear();
        for (auto it = done.begin(); it != done.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"t", "f", "ev", "url", "ok", "bytes"}));
        if (done["url"] == "") {
            EXPECT_EQ(done["ok"], false);
            EXPECT_EQ(done["bytes"], 0);
        } else {
            EXPECT_EQ(done["ok"], true);
            EXPECT_EQ(done["bytes"], 11);
        }
    }
}

TEST_F(HttpClientTest, DestroyingTheClientAbortsAStalledRequest) {
    int calls = 0;
    auto request = std::make_shared<HttpRequest>();
    request->url = server.url("/stall");
    request->callback = [&calls](HttpClient*, HttpResponse*) { ++calls; };
    client->send(request);
    // Waits until the request has reached the server, so that the reset interrupts a running
    // transfer and not one still waiting to start.
    server.waitForHit("/stall", kIdle);
    ASSERT_EQ(server.hits("/stall"), 1);

    auto started = std::chrono::steady_clock::now();
    client.reset();
    // The stall lasts 30 s; the abort flag must cut it short.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // The aborted request must still be taken off the queue's count, or this wait would time out.
    EXPECT_TRUE(queue.waitIdle(kIdle));
    EXPECT_EQ(calls, 0) << "a destroyed client delivered a response";
}

}  // namespace

/*
 * Runs a Downloader against a local test server and checks the files on disk, which handler fires
 * and when. Tests start tasks and then call waitIdle on the queue, which is where results reach
 * the success and error handlers; creating a task delivers nothing by itself. The handlers write
 * into a Results object by reference, so the assertions on outcomes come after the wait. Directory
 * listings show whether a temporary was left beside the target.
 */
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/base/Trace.h"
#include "engine/core/MainQueue.h"
#include "engine/services/Downloader.h"
#include "engine/services/UrlPolicy.h"
#include "tests/support/Files.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SlowRoutes.h"

using stage::Downloader;
using stage::DownloadTask;
using testsupport::LoopbackServer;
using testsupport::RefusingPort;
using testsupport::ScratchDir;

namespace {

constexpr auto kIdle = std::chrono::seconds(30);

// Size and seed alone fix the body, so a test can rebuild the expected bytes instead of storing
// them. With seed 1 they run 1, 14, 27 and wrap at 256: index 20 gives 261, stored as 5. As 13 is
// odd, 256 bytes in a row hold every byte value, zero and line breaks included.
std::string binaryBody(size_t size, int seed) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 13 + seed) & 0xff);
    return body;
}

using testsupport::readFile;

struct Results {
    std::vector<std::string> succeeded;  // storage paths
    struct Failure {
        std::string path;
        int code;
        int internal;
        std::string text;
    };
    std::vector<Failure> failed;
};

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        server.serve("/pic.jpg", binaryBody(300000, 1));
        server.serve("/missing.jpg", "not here", 404, "text/plain");
        // One byte over the limit and sent chunked, so no Content-Length announces the size and
        // the excess has to be noticed while data arrives.
        server.serveChunked("/huge.jpg", stage::net::kMaxFileBytes + 1);
        server.redirect("/to-file.jpg", "file:///etc/passwd");
        // Length and seed both depend on i, so no two bodies are equal and a mix-up between
        // parallel tasks shows.
        for (int i = 0; i < 8; ++i) server.serve("/many/" + std::to_string(i), binaryBody(50000 + i, i));
        server.stall("/stall.jpg");
        testsupport::dribble(server, "/dribble.jpg", testsupport::kDribbleGap, 1000);  // 50 s in all
        ASSERT_TRUE(server.start());
        listen(results);
    }

    // Fills both slots, replacing what was there. The lambdas hold a reference, so the object
    // passed in has to live until the last delivery; assigning {} to it between cases keeps the
    // same object in use.
    void listen(Results& into) {
        downloader->onFileTaskSuccess = [&into](const DownloadTask& t) { into.succeeded.push_back(t.storagePath); };
        downloader->onTaskError = [&into](const DownloadTask& t, int code, int internal, const std::string& text) {
            into.failed.push_back({t.storagePath, code, internal, text});
        };
    }

    LoopbackServer server;
    ScratchDir dir;
    // Declared before downloader, which is constructed with it: members are destroyed in reverse
    // order, so the queue outlives the downloader.
    stage::MainQueue queue;
    std::unique_ptr<Downloader> downloader = std::make_unique<Downloader>(queue);
    Results results;
};

TEST_F(DownloaderTest, WritesTheFileByteForByteAndLeavesNoTemporary) {
    std::string target = dir.file("pic.jpg");
    auto task = downloader->createDownloadFileTask(server.url("/pic.jpg"), target, "id-1");
    ASSERT_TRUE(task);
    EXPECT_EQ(task->requestURL, server.url("/pic.jpg"));
    EXPECT_EQ(task->storagePath, target);
    EXPECT_EQ(task->identifier, "id-1");
    EXPECT_TRUE(results.succeeded.empty()) << "delivered before a frame boundary";

    ASSERT_TRUE(queue.waitIdle(kIdle));
    EXPECT_EQ(results.succeeded, std::vector<std::string>{target});
    EXPECT_TRUE(results.failed.empty());
    EXPECT_EQ(readFile(target), binaryBody(300000, 1));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"pic.jpg"});
}

TEST_F(DownloaderTest, CreatesAMissingFolder) {
    std::string target = dir.file("a/b/pic.jpg");
    downloader->createDownloadFileTask(server.url("/pic.jpg"), target);
    ASSERT_TRUE(queue.waitIdle(kIdle));
    EXPECT_EQ(results.succeeded, std::vector<std::string>{target});
    EXPECT_EQ(readFile(target), binaryBody(300000, 1));
}

// Each row must give exactly one error, no success and an empty folder. Failures visible in the
// parameters alone have to arrive through the queue just like those found only by talking to a
// server.
TEST_F(DownloaderTest, FailuresLeaveNothingBehind) {
    RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    struct Case {
        const char* name;
        std::string url;
        std::string file;  // empty: empty storage path
        int code;
    };
    const Case cases[] = {
        {"http status 404", server.url("/missing.jpg"), "a.jpg", Downloader::kErrorHttpStatus},
        {"connection refused", refusing.url("/x.jpg"), "b.jpg", Downloader::kErrorNetwork},
        {"empty url", "", "c.jpg", Downloader::kErrorInvalidParams},
        {"malformed url", "http://[127.0.0.1/x", "d.jpg", Downloader::kErrorInvalidParams},
        {"file url", "file:///etc/passwd", "e.jpg", Downloader::kErrorInvalidParams},
        {"redirect to file", server.url("/to-file.jpg"), "f.jpg", Downloader::kErrorNetwork},
        {"over the size bound", server.url("/huge.jpg"), "g.jpg", Downloader::kErrorTooLarge},
        {"empty storage path", server.url("/pic.jpg"), "", Downloader::kErrorInvalidParams},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty name means an empty storage path, not the scratch folder, and the failure has
        // to report it unchanged.
        std::string target = c.file.empty() ? "" : dir.file(c.file);
        results = {};
        downloader->createDownloadFileTask(c.url, target);
        EXPECT_TRUE(results.failed.empty()) << "delivered from inside createDownloadFileTask";
        ASSERT_TRUE(queue.waitIdle(kIdle));
        EXPECT_TRUE(results.succeeded.empty());
        ASSERT_EQ(results.failed.size(), 1u);
        EXPECT_EQ(results.failed[0].path, target);
        EXPECT_EQ(results.failed[0].code, c.code) << results.failed[0].text;
        EXPECT_FALSE(results.failed[0].text.empty());
        if (c.code == Downloader::kErrorHttpStatus) {
            EXPECT_EQ(results.failed[0].internal, 404);
        }
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(dir.list().empty()) << dir.list().front();
    }
}

TEST_F(DownloaderTest, ServersThatNeverFinishRunIntoTheTimeLimits) {
    EXPECT_EQ(downloader->getTimeLimits().stall, std::chrono::seconds(15));
    EXPECT_EQ(downloader->getTimeLimits().total, std::chrono::seconds(120));
    downloader->setTimeLimits(testsupport::kShortLimits);
    struct Case {
        const char* path;
        const char* says;
    } cases[] = {{"/stall.jpg", "no data for 0.6 s"}, {"/dribble.jpg", "not finished after 2.0 s"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        results = {};
        downloader->createDownloadFileTask(server.url(c.path), dir.file("late.jpg"));
        // 5 s leaves room for the 2.0 s limit but is below the 15 s default, so the wait fails if
        // the short limits are not applied.
        ASSERT_TRUE(queue.waitIdle(std::chrono::seconds(5)));
        ASSERT_EQ(results.failed.size(), 1u);
        EXPECT_EQ(results.failed[0].code, Downloader::kErrorNetwork);
        EXPECT_NE(results.failed[0].text.find(c.says), std::string::npos) << results.failed[0].text;
        EXPECT_TRUE(dir.list().empty()) << dir.list().front();
    }
}

TEST_F(DownloaderTest, FailureKeepsAnEarlierFileAtTheTarget) {
    std::string target = dir.file("pic.jpg");
    // The unnamed stream closes at the end of this statement, so the old content is written before
    // the download starts.
    std::ofstream(target, std::ios::binary) << "earlier";
    downloader->createDownloadFileTask(server.url("/missing.jpg"), target);
    ASSERT_TRUE(queue.waitIdle(kIdle));
    ASSERT_EQ(results.failed.size(), 1u);
    EXPECT_EQ(readFile(target), "earlier");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"pic.jpg"});
}

TEST_F(DownloaderTest, SeveralTasksAtOnce) {
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i) {
        expected.push_back(dir.file("many" + std::to_string(i) + ".jpg"));
        downloader->createDownloadFileTask(server.url("/many/" + std::to_string(i)), expected.back());
    }
    // Two tasks for one target at the same time must not share a temporary.
    downloader->createDownloadFileTask(server.url("/many/0"), expected[0]);
    ASSERT_TRUE(queue.waitIdle(kIdle));
    EXPECT_TRUE(results.failed.empty());
    // Eight targets plus the repeated one give 9 successes but 8 files; a leftover temporary would
    // raise the second count.
    EXPECT_EQ(results.succeeded.size(), 9u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(readFile(expected[i]), binaryBody(50000 + i, i)) << i;
    EXPECT_EQ(dir.list().size(), 8u);
}

TEST_F(DownloaderTest, TheHandlerInTheSlotAtDeliveryIsCalled) {
    downloader->createDownloadFileTask(server.url("/pic.jpg"), dir.file("ok.jpg"));
    downloader->createDownloadFileTask(server.url("/missing.jpg"), dir.file("bad.jpg"));
    // The handlers are swapped after both tasks exist but before waitIdle delivers, so a task may
    // not hold on to the handlers it was created under.
    Results later;
    listen(later);
    ASSERT_TRUE(queue.waitIdle(kIdle));
    EXPECT_TRUE(results.succeeded.empty());
    EXPECT_TRUE(results.failed.empty());
    EXPECT_EQ(later.succeeded, std::vector<std::string>{dir.file("ok.jpg")});
    ASSERT_EQ(later.failed.size(), 1u);
    EXPECT_EQ(later.failed[0].path, dir.file("bad.jpg"));
}

// The first delivery adds 1 and installs the second handler, which adds 10 on the next delivery,
// giving 11; calling the old handler twice would give 2. The assignment replaces the function
// object whose code is still running.
TEST_F(DownloaderTest, AHandlerMayReplaceItsOwnSlot) {
    int calls = 0;
    downloader->onFileTaskSuccess = [&](const DownloadTask&) {
        ++calls;
        downloader->onFileTaskSuccess = [&](const DownloadTask&) { calls += 10; };
    };
    downloader->createDownloadFileTask(server.url("/pic.jpg"), dir.file("1.jpg"));
    downloader->createDownloadFileTask(server.url("/pic.jpg"), dir.file("2.jpg"));
    ASSERT_TRUE(queue.waitIdle(kIdle));
    EXPECT_EQ(calls, 11);
}

TEST_F(DownloaderTest, TracesCreationAndDelivery) {
    // ordered_json keeps keys in the order written, while plain json would sort them and make the
    // key check below meaningless.
    std::vector<nlohmann::ordered_json> events;
    stage::trace::setSink(
        [&events](const std::string& line) { events.push_back(nlohmann::ordered_json::parse(line)); });
    downloader->createDownloadFileTask(server.url("/pic.jpg"), dir.file("pic.jpg"));
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(queue.waitIdle(kIdle));
    // The sink refers to the local events vector, so it is cleared before that vector goes away.
    stage::trace::setSink({});
    ASSERT_EQ(events.size(), 2u);
    std::vector<std::string> keys;
    for (auto it = events[0].begin(); it != events[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"t", "f", "ev", "url", "path"}));
    EXPECT_EQ(events[0]["ev"], "download");
    EXPECT_EQ(events[0]["url"], server.url("/pic.jpg"));
    EXPECT_EQ(events[0]["path"], dir.file("pic.jpg"));
    EXPECT_EQ(events[1]["ev"], "download_done");
    EXPECT_EQ(events[1]["path"], dir.file("pic.jpg"));
    EXPECT_EQ(events[1]["ok"], true);
}

TEST_F(DownloaderTest, DestroyingTheDownloaderAbortsAndCleansUp) {
    downloader->createDownloadFileTask(server.url("/stall.jpg"), dir.file("stall.jpg"));
    // The request has to reach the server first, so that the destructor meets a transfer in
    // progress.
    server.waitForHit("/stall.jpg", kIdle);
    ASSERT_EQ(server.hits("/stall.jpg"), 1);
    auto started = std::chrono::steady_clock::now();
    downloader.reset();
    // 10 s is below the 15 s default stall limit, which is in force here, so a destructor that
    // merely waited for the transfer to time out would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(queue.waitIdle(kIdle));
    EXPECT_TRUE(results.succeeded.empty());
    EXPECT_TRUE(results.failed.empty());
    EXPECT_TRUE(dir.list().empty());
}

}  // namespace

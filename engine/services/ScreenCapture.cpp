#include "engine/services/ScreenCapture.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/MainQueue.h"
#include "engine/platform/Platform.h"
#include "engine/render/Image.h"
#include "engine/render/FrameRenderer.h"
#include "engine/services/AtomicFile.h"

namespace stage {

namespace {

constexpr const char* kTag = "CAPTURE";

struct Request {
    CaptureHandler done;
    std::string fileName;
};

// One thread that compresses and writes pictures in the order they were drawn.
class Worker {
public:
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();  // pictures already drawn are still written
    }

    void post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!thread_.joinable()) {
                try {
                    thread_ = std::thread([this] { run(); });
                } catch (const std::system_error&) {
                    thread_ = std::thread();
                }
            }
            if (thread_.joinable()) {
                jobs_.push_back(std::move(job));
                job = nullptr;
            }
        }
        if (job) {
            job();  // no thread to be had: the picture is written here, its result still comes at a boundary
            return;
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

// State of the running engine, dropped with it (its handlers belong to objects that are gone).
struct Captures {
    std::vector<Request> waiting;  // for the next drawn frame
    size_t writing = 0;            // drawn, on the worker, not yet delivered
    std::unique_ptr<Worker> worker;
    // Results posted by the worker check this: after shutdown they are dropped.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
Captures* g_captures = nullptr;
CaptureWriting g_mode = CaptureWriting::Automatic;

bool onWorker() {
    if (g_mode != CaptureWriting::Automatic) return g_mode == CaptureWriting::OnWorker;
    return Engine::get().platform().interactive();
}

void traceResult(const Request& req, bool ok) { trace::emit("capture", {{"file", req.fileName}, {"ok", ok}}); }

// Compresses and writes one picture; any thread. False (one log line naming the file) on failure.
bool writePicture(const Image& frame, const std::string& path) {
    // Pictures of one name are written one after the other, so what is left beside it was cut short by a kill.
    removeStrayTemporaries(path);
    const std::vector<unsigned char> png = encodePNG(frame);
    std::string error = "the frame could not be drawn";
    if (!png.empty() &&
        replaceFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), 0644,
                              false, error))
        return true;
    STAGE_LOGW(kTag, "screen capture to %s failed: %s", path.c_str(), error.c_str());
    return false;
}

// Runs inside the frame, after the updates: draws the frame once for every capture waiting on it.
void drawPending() {
    Captures& c = *g_captures;
    if (c.waiting.empty()) return;
    auto requests = std::move(c.waiting);
    c.waiting.clear();
    FrameRenderer* r = Engine::get().platform().pictureRenderer();
    auto frame = std::make_shared<Image>();
    if (r && r->renderFrame()) *frame = r->readPixels();
    const std::string dir = Engine::get().files().writablePath();
    const bool background = onWorker();
    for (Request& req : requests) {
        std::string path = dir + req.fileName;
        if (!background || !frame->valid()) {
            const bool ok = frame->valid() && writePicture(*frame, path);
            traceResult(req, ok);
            if (req.done) mainQueue().post([done = std::move(req.done), ok, path] { done(ok, path); });
            continue;
        }
        if (!c.worker) c.worker = std::make_unique<Worker>();
        ++c.writing;
        c.worker->post([frame, path, req = std::move(req), alive = std::weak_ptr<bool>(c.alive)]() mutable {
            const bool ok = writePicture(*frame, path);
            mainQueue().post([req = std::move(req), ok, path, alive] {
                if (alive.expired()) return;  // the engine that asked is gone
                --g_captures->writing;
                traceResult(req, ok);
                if (req.done) req.done(ok, path);
            });
        });
    }
}

}  // namespace

void setCaptureWriting(CaptureWriting mode) { g_mode = mode; }

void captureScreen(CaptureHandler done, const std::string& fileName) {
    if (!Engine::running()) {
        STAGE_LOGE(kTag, "no engine to capture %s", fileName.c_str());
        return;
    }
    if (fileName.empty()) {
        // Fails like any other capture: through the handler, on a later frame.
        trace::emit("capture", {{"file", fileName}, {"ok", false}});
        STAGE_LOGW(kTag, "screen capture without a file name");
        if (done) mainQueue().post([done = std::move(done)] { done(false, ""); });
        return;
    }
    if (!g_captures) {
        g_captures = new Captures;
        Engine::get().director().setDrawHook(drawPending);
        Engine::get().atShutdown([] {
            // Pictures already drawn reach their files before the engine goes; their results are dropped.
            delete g_captures;
            g_captures = nullptr;
        });
    }
    g_captures->waiting.push_back({std::move(done), fileName});
}

size_t pendingCaptures() { return g_captures ? g_captures->waiting.size() + g_captures->writing : 0; }

}  // namespace stage

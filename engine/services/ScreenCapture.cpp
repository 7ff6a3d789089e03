#include "engine/services/ScreenCapture.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/MainQueue.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"

namespace stage {

namespace {

struct Request {
    CaptureHandler done;
    std::string fileName;
};

// Requests of the running engine; emptied with it (their handlers belong to objects that are gone).
std::vector<Request> g_pending;
bool g_hooked = false;

void finish(const Request& req, bool ok, const std::string& path) {
    trace::emit("capture", {{"file", req.fileName}, {"ok", ok}});
    if (!ok) STAGE_LOGW("CAPTURE", "screen capture to %s failed", req.fileName.c_str());
    if (req.done) mainQueue().post([done = req.done, ok, path] { done(ok, path); });
}

// Runs inside the frame, after the updates: draws the frame once for every capture waiting on it.
void drawPending() {
    if (g_pending.empty()) return;
    auto requests = std::move(g_pending);
    g_pending.clear();
    Renderer* r = offscreenRenderer();
    Image frame;
    if (r && r->renderFrame()) frame = r->readPixels();
    std::string dir = Engine::get().files().writablePath();
    for (const Request& req : requests) {
        std::string path = dir + req.fileName;
        finish(req, frame.valid() && writePNG(frame, path), path);
    }
}

}  // namespace

void captureScreen(CaptureHandler done, const std::string& fileName) {
    if (!Engine::running()) {
        STAGE_LOGE("CAPTURE", "no engine to capture %s", fileName.c_str());
        return;
    }
    if (fileName.empty()) {
        // Fails like any other capture: through the handler, on a later frame.
        finish({std::move(done), fileName}, false, "");
        return;
    }
    if (!g_hooked) {
        g_hooked = true;
        Engine::get().director().setDrawHook(drawPending);
        Engine::get().atShutdown([] {
            g_pending.clear();
            g_hooked = false;
        });
    }
    g_pending.push_back({std::move(done), fileName});
}

size_t pendingCaptures() { return g_pending.size(); }

}  // namespace stage

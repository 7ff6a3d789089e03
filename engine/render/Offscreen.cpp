/*
 * Keeps one software target and its renderer for the running engine and rebuilds the pair when the
 * screen's pixel size changes. A shot fetches that renderer, draws a frame with it, then saves
 * what the same target holds.
 */
#include "engine/render/Offscreen.h"

#include <memory>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/render/SoftwareTarget.h"

namespace stage {

namespace {

struct Offscreen {
    std::unique_ptr<SoftwareTarget> target;
    std::unique_ptr<Renderer> renderer;  // declared last: released before its target
};

// One per running engine; the engine's shutdown hook empties it.
std::unique_ptr<Offscreen> g_offscreen;

}  // namespace

void screenPixelSize(int& width, int& height) {
    width = height = 0;
    if (!Engine::running()) return;
    if (View* view = Engine::get().director().openGLView()) {
        width = static_cast<int>(view->frameSize().width);
        height = static_cast<int>(view->frameSize().height);
    } else {
        width = Engine::get().config().screenWidth;
        height = Engine::get().config().screenHeight;
    }
}

// The pointer is borrowed: a later call after a size change destroys the renderer behind it, so
// fetch it anew for each use.
Renderer* offscreenRenderer() {
    if (!Engine::running()) {
        STAGE_LOGE("RENDER", "no engine to draw");
        return nullptr;
    }
    int w = 0, h = 0;
    screenPixelSize(w, h);
    if (!g_offscreen) {
        g_offscreen = std::make_unique<Offscreen>();
        // Registered only when the holder is made, so repeated shots do not pile up hooks.
        Engine::get().atShutdown([] { g_offscreen.reset(); });
    }
    Offscreen& o = *g_offscreen;
    if (!o.target || o.target->width() != w || o.target->height() != h) {
        // The old renderer's destructor destroys textures made on the old target, so it must run
        // before that target is replaced.
        o.renderer.reset();
        o.target = std::make_unique<SoftwareTarget>(w, h);
        if (o.target->valid()) o.renderer = std::make_unique<Renderer>(o.target->renderer());
    }
    return o.renderer.get();
}

bool writeScreenshot(const std::string& path) {
    Renderer* r = offscreenRenderer();
    if (!r || !r->renderFrame()) {
        STAGE_LOGW("RENDER", "cannot draw the shot %s", path.c_str());
        return false;
    }
    return r->savePNG(path);
}

}  // namespace stage

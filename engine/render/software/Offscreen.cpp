#include "engine/render/software/Offscreen.h"

#include <memory>

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/render/software/Renderer.h"
#include "engine/render/software/SoftwareTarget.h"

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
    // The engine makes the view when it starts: its frame is the screen.
    if (View* view = Engine::get().director().openGLView()) {
        width = static_cast<int>(view->frameSize().width);
        height = static_cast<int>(view->frameSize().height);
    }
}

Renderer* offscreenRenderer() {
    if (!Engine::running()) {
        STAGE_LOGE("RENDER", "no engine to draw");
        return nullptr;
    }
    int w = 0, h = 0;
    screenPixelSize(w, h);
    if (!g_offscreen) {
        g_offscreen = std::make_unique<Offscreen>();
        Engine::get().atShutdown([] { g_offscreen.reset(); });
    }
    Offscreen& o = *g_offscreen;
    if (!o.target || o.target->width() != w || o.target->height() != h) {
        o.renderer.reset();
        o.target = std::make_unique<SoftwareTarget>(w, h);
        if (o.target->valid()) o.renderer = std::make_unique<Renderer>(o.target->renderer());
    }
    return o.renderer.get();
}

bool readOffscreenARGB(uint32_t* out, size_t count) {
    if (!g_offscreen || !g_offscreen->target || !g_offscreen->target->valid() || !out) return false;
    const SoftwareTarget& t = *g_offscreen->target;
    if (count < size_t(t.width()) * size_t(t.height())) return false;
    // ARGB8888 is one 32-bit value a pixel with alpha in the top byte: a Java int of Color.getRGB().
    if (SDL_RenderReadPixels(t.renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, out, t.width() * 4) != 0) {
        STAGE_LOGW("RENDER", "cannot read the frame back: %s", SDL_GetError());
        return false;
    }
    // A screen shows no transparency; blending rounds the target's alpha a little below opaque here and there.
    const size_t n = size_t(t.width()) * size_t(t.height());
    for (size_t i = 0; i < n; ++i) out[i] |= 0xFF000000u;
    return true;
}

bool writeScreenshot(const std::string& path) {
    Renderer* r = offscreenRenderer();
    if (!r || !r->renderFrame()) {
        STAGE_LOGW("RENDER", "cannot draw the shot %s", path.c_str());
        return false;
    }
    // Written from the target's own surface once SDL has drawn everything, rather than from a copy of it.
    SDL_Surface* s = g_offscreen->target->surface();
    if (SDL_RenderFlush(g_offscreen->target->renderer()) != 0 || !s || s->format->format != SDL_PIXELFORMAT_RGBA32 ||
        SDL_MUSTLOCK(s))
        return r->savePNG(path);
    return writePNG(static_cast<const uint8_t*>(s->pixels), s->w, s->h, size_t(s->pitch), path);
}

}  // namespace stage

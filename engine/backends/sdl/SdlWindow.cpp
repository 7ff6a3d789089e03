#include "engine/backends/sdl/SdlWindow.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace stage {

namespace {
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace

bool displayAvailable() {
    // A chosen video driver (offscreen, kmsdrm...) is the user's say that there is somewhere to draw.
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER");
}

SdlWindow::~SdlWindow() { close(); }

bool SdlWindow::open(int w, int h, const std::string& title) {
    close();
    if (w <= 0 || h <= 0) {
        STAGE_LOGE("WINDOW", "bad window size %dx%d", w, h);
        return false;
    }
    if (!displayAvailable()) {
        STAGE_LOGW("WINDOW", "no display (DISPLAY and WAYLAND_DISPLAY unset): running headless");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        STAGE_LOGW("WINDOW", "no video: %s", SDL_GetError());
        return false;
    }
    videoStarted_ = true;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
    if (window_) {
        // Frames are paced here, not by vsync: the game counts exactly one interval a frame.
        sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!window_ || !sdl_) {
        STAGE_LOGW("WINDOW", "cannot open a %dx%d window: %s", w, h, SDL_GetError());
        close();
        return false;
    }
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    input_.setWindowSize(ww, wh);
    renderer_ = std::make_unique<Renderer>(sdl_);
    nextFrame_ = 0;
    return true;
}

void SdlWindow::close() {
    if (Engine::running()) input_.cancelAll();
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
    sdl_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

bool SdlWindow::pumpEvents() {
    if (!window_) return false;
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e))
        if (!input_.handle(e)) open = false;
    return open;
}

void SdlWindow::present() {
    if (!window_) return;
    renderer_->renderFrame();
    SDL_RenderPresent(sdl_);
}

void SdlWindow::pace(double interval) {
    if (!window_) return;
    uint64_t freq = SDL_GetPerformanceFrequency();
    auto step = static_cast<uint64_t>(interval * static_cast<double>(freq));
    uint64_t now = SDL_GetPerformanceCounter();
    uint64_t due = nextFrame_ == 0 ? now + step : nextFrame_ + step;
    if (now >= due) {
        // A frame that ran late starts the schedule again instead of rushing the next ones to catch up.
        nextFrame_ = now;
        return;
    }
    nextFrame_ = due;
    SDL_Delay(static_cast<uint32_t>((due - now) * 1000 / freq));
}

}  // namespace stage

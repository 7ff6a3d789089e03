/*
 * Opens a window with one of two ways to draw, then serves the frame loop: pumpEvents takes input
 * and window changes, present draws, pace sleeps until the next frame is due. While open, either
 * gles_ with its context gl_ or renderer_ with sdl_ does the drawing, and the other pair stays
 * null. Window events are reduced to minimised_ and focused_, from which setBackground decides
 * when to tell the engine. close undoes whatever open managed to start, so failures inside open
 * end there too.
 */
#include "engine/backends/sdl/SdlWindow.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/render/Image.h"
#include "engine/render/software/Renderer.h"
#include "engine/render/gles/GlesRenderer.h"

namespace stage {

namespace {
// A variable set to an empty string counts as unset.
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace

bool displayAvailable() {
    // A chosen video driver (offscreen, kmsdrm...) is the user's say that there is somewhere to draw.
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER");
}

SdlWindow::SdlWindow() = default;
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
    // Noted at once, so that close() pairs this start with one SDL_QuitSubSystem on every later
    // way out.
    videoStarted_ = true;
    const char* choice = std::getenv("CAKE_RENDERER");
    // Only the exact word "software" turns the GPU path off; any other value leaves it on.
    bool tryGles = !(choice && std::string(choice) == "software");
    // EGL on X11 too: the GPU renderer draws with the EGL context current on its thread.
    if (tryGles) SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    auto create = [&](Uint32 extra) {
        return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | extra);
    };
    window_ = tryGles ? create(SDL_WINDOW_OPENGL) : nullptr;
    if (!window_) tryGles = false, window_ = create(0);  // a video driver without OpenGL (dummy, offscreen)
    // When openGles fails it leaves nothing behind, and the same window goes on to SDL's renderer
    // below.
    if (window_ && tryGles && openGles()) {
        // drawn by the GPU renderer
    } else if (window_) {
        // Frames are paced here, not by vsync: the game counts exactly one interval a frame.
        sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    // A window with nothing to draw it counts as a failure, since present() relies on one of the
    // two renderers. The error is logged before close(), whose SDL calls could replace it.
    if (!window_ || (!sdl_ && !gles_)) {
        STAGE_LOGW("WINDOW", "cannot open a %dx%d window: %s", w, h, SDL_GetError());
        close();
        return false;
    }
    int ww = 0, wh = 0;
    // Asked back from SDL, because the window may not have got the size requested.
    SDL_GetWindowSize(window_, &ww, &wh);
    input_.setWindowSize(ww, wh);
    if (sdl_) renderer_ = std::make_unique<Renderer>(sdl_);
    input_.setObserver(observer_);
    nextFrame_ = 0;
    background_ = minimised_ = false;
    focused_ = true;
    return true;
}

// The attributes must be set before the context is created, and the context must be current before
// GlesRenderer is built on it. Each failure undoes the steps already taken, in reverse order.
bool SdlWindow::openGles() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_ || SDL_GL_MakeCurrent(window_, gl_) != 0) {
        STAGE_LOGW("WINDOW", "no OpenGL ES 2 context (%s): drawing with SDL's renderer", SDL_GetError());
        if (gl_) SDL_GL_DeleteContext(gl_);
        gl_ = nullptr;
        return false;
    }
    SDL_GL_SetSwapInterval(0);  // frames are paced here, not by vsync
    int pw = 0, ph = 0;
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    gles_ = std::make_unique<GlesRenderer>(pw, ph);
    if (!gles_->valid()) {
        STAGE_LOGW("WINDOW", "the GPU renderer cannot start: drawing with SDL's renderer");
        gles_.reset();
        SDL_GL_DeleteContext(gl_);
        gl_ = nullptr;
        return false;
    }
    return true;
}

const FrameRenderer* SdlWindow::frameRenderer() const {
    if (gles_) return gles_.get();
    return renderer_.get();
}

void SdlWindow::setObserver(WindowObserver* observer) {
    observer_ = observer;
    input_.setObserver(observer);
}

bool SdlWindow::setIcon(const std::string& png, const std::string& label) {
    if (!window_) return false;
    DecodedImage img;
    std::string why;
    if (!decodePng(png, img, why)) {
        STAGE_LOGW("WINDOW", "no window icon from %s: %s", label.c_str(), why.c_str());
        return false;
    }
    // The surface borrows the pixels of img, 4 bytes each and so width * 4 a row; img must outlive
    // it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.get(), img.width, img.height, 32, img.width * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    SDL_SetWindowIcon(window_, s);  // SDL copies the pixels
    SDL_FreeSurface(s);
    return true;
}

bool SdlWindow::fullScreen() const {
    // The desktop flag includes the bit of SDL_WINDOW_FULLSCREEN, so either kind of full screen
    // counts.
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::toggleFullScreen() {
    if (!window_) return;
    if (SDL_SetWindowFullscreen(window_, fullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        STAGE_LOGW("WINDOW", "full screen: %s", SDL_GetError());
    followSize();
}

// The view's exact fit follows the pixels drawn; the mouse is scaled from the window's own coordinates.
void SdlWindow::followSize() {
    // Two sizes are kept apart: ww x wh in window coordinates for the mouse, pw x ph in pixels for
    // drawing. When SDL gives no usable pixel size, the window's own stands in.
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (gles_) {
        SDL_GL_GetDrawableSize(window_, &pw, &ph);
        if (pw <= 0 || ph <= 0) pw = ww, ph = wh;
        gles_->resize(pw, ph);
    } else if (SDL_GetRendererOutputSize(sdl_, &pw, &ph) != 0 || pw <= 0 || ph <= 0) {
        pw = ww, ph = wh;
    }
    input_.setWindowSize(ww, wh);
    if (Engine::running()) Engine::get().resizeSurface(Size(static_cast<float>(pw), static_cast<float>(ph)));
}

void SdlWindow::setBackground(bool background) {
    // Repeats stop here, so losing focus and then being minimised enters the background once.
    // Without a running engine background_ stays as it was, and a later focus or size event tries
    // again.
    if (background == background_ || !Engine::running()) return;
    background_ = background;
    // A finger or button held while the window goes away never sees its release.
    if (background) input_.cancelAll();
    if (observer_) observer_->lifecycle(background);
    if (background) Engine::get().enterBackground();
    else Engine::get().enterForeground();
}

void SdlWindow::windowEvent(const SDL_Event& e) {
    switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: followSize(); break;
        case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: minimised_ = false; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
        default: return;
    }
    // The foreground needs both conditions: a window restored without focus stays in the
    // background until it gains it.
    setBackground(minimised_ || !focused_);
}

// Can be called at any time, also twice, as each handle is checked and then nulled. The order
// matters: renderers go before the context or SDL renderer they draw with, then the window, and
// video last.
void SdlWindow::close() {
    if (Engine::running()) input_.cancelAll();
    renderer_.reset();
    gles_.reset();  // while its context is still current
    if (gl_) SDL_GL_DeleteContext(gl_);
    gl_ = nullptr;
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
    sdl_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

// Empties the whole queue even after a request to close, and only reports that request: closing is
// left to the caller. F11 and F5 are handled here on release and never reach the game.
bool SdlWindow::pumpEvents() {
    if (!window_) return false;
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
            else windowEvent(e);
        } else if (e.type == SDL_KEYUP && e.key.keysym.sym == SDLK_F11) {
            toggleFullScreen();
        } else if (e.type == SDL_KEYUP && e.key.keysym.sym == SDLK_F5) {
            if (observer_) observer_->reload();
        } else if (!input_.handle(e)) {
            open = false;
        }
    }
    return open;
}

void SdlWindow::present() {
    if (!window_) return;
    if (gles_) {
        gles_->renderFrame();
        SDL_GL_SwapWindow(window_);
        return;
    }
    renderer_->renderFrame();
    SDL_RenderPresent(sdl_);
}

// Each due time is counted from the last due time, not from waking, so small oversleeps do not add
// up. With 1,000,000 ticks a second, a 0.02 s interval and nextFrame_ at 1,000,000, a call at
// 1,005,000 sleeps 15 ms until 1,020,000. A call at 1,030,000 does not sleep, and the next frame
// is due at 1,050,000.
void SdlWindow::pace(double interval) {
    if (!window_) return;
    uint64_t freq = SDL_GetPerformanceFrequency();
    auto step = static_cast<uint64_t>(interval * static_cast<double>(freq));
    uint64_t now = SDL_GetPerformanceCounter();
    // Zero means that no frame has been paced since open(), so the first wait is one full interval
    // from now.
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

#include "engine/backends/sdl/SdlInput.h"

#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/View.h"
#include "engine/platform/HostInput.h"

namespace stage {

namespace {

using Phase = EventDispatcher::TouchPhase;

constexpr float kGrid = 64;         // design points are snapped to 1/64 where they can be...
constexpr int kGridTries = 8;       // (grid steps tried either way for a point whose pixel maps back exactly)
constexpr float kFineGrid = 16384;  // ...else to 2^-14
constexpr int kFineTries = 96;
constexpr int kUlpTries = 2;  // float steps tried either way around the pixel of a grid point

// The engine makes the view when it starts, so the screen's pixels are always the view's.
const View* view() { return Engine::get().director().openGLView(); }

// A pixel p with toDesign(p) == g on one axis, found next to toView(g); false when there is none nearby.
template <class ToDesign>
bool pixelFor(float g, float first, ToDesign toDesign, float& out) {
    // The plain pixel first, then its neighbours nearest first.
    float up = first, down = first;
    if (toDesign(first) == g) return out = first, true;
    for (int i = 0; i < kUlpTries; ++i) {
        up = std::nextafter(up, INFINITY);
        down = std::nextafter(down, -INFINITY);
        if (toDesign(up) == g) return out = up, true;
        if (toDesign(down) == g) return out = down, true;
    }
    return false;
}

// The nearest value on a grid of 1/`grid` within `tries` steps that some pixel maps onto exactly.
template <class ToDesign, class ToView>
bool onGrid(float design, float grid, int tries, ToDesign toDesign, ToView toView, float& g, float& p) {
    float base = std::round(design * grid);
    for (int k = 0; k <= 2 * tries; ++k) {
        const int whole = (k + 1) / 2;  // 0, 1, 1, 2, 2...: alternately below and above
        float step = static_cast<float>(whole) * (k % 2 ? 1.f : -1.f);
        float candidate = (base + step) / grid;
        if (pixelFor(candidate, toView(candidate), toDesign, p)) {
            g = candidate;
            return true;
        }
    }
    return false;
}

// One axis: a short grid value when one is near, else one of the fine grid whose values a 960 x 640 view
// still maps back and forth without loss (below 320 the subtraction from 640 keeps 2^-14 exactly).
template <class ToDesign, class ToView>
void snapAxis(float design, ToDesign toDesign, ToView toView, float& g, float& p) {
    if (onGrid(design, kGrid, kGridTries, toDesign, toView, g, p)) return;
    if (onGrid(design, kFineGrid, kFineTries, toDesign, toView, g, p)) return;
    g = std::round(design * kFineGrid) / kFineGrid;
    p = toView(g);
}

}  // namespace

GridTouch snapToDesignGrid(const View& v, Vec2 pixels) {
    Vec2 d = v.toDesign(pixels);
    GridTouch t;
    // The view's own arithmetic, one axis at a time (each axis of the mapping depends on itself only).
    snapAxis(
        d.x,
        [&](float p) {
            return v.toDesign({p, 0}).x;
        },
        [&](float g) {
            return v.toView({g, 0}).x;
        },
        t.design.x, t.pixels.x);
    snapAxis(
        d.y,
        [&](float p) {
            return v.toDesign({0, p}).y;
        },
        [&](float g) {
            return v.toView({0, g}).y;
        },
        t.design.y, t.pixels.y);
    return t;
}

KeyCode keyCodeOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Back;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        default: return KeyCode::None;
    }
}

Vec2 SdlInput::screenPixels(float x, float y) const {
    const View* v = view();
    Size f = v ? v->frameSize() : Size();
    float sx = windowW_ > 0 ? f.width / static_cast<float>(windowW_) : 1;
    float sy = windowH_ > 0 ? f.height / static_cast<float>(windowH_) : 1;
    return {x * sx, y * sy};
}

int SdlInput::freePointer() const {
    for (int id = 0;; ++id)
        if (!lastPixels_.count(id)) return id;
}

void SdlInput::deliver(Phase phase, int pointer, Vec2 pixels) {
    const View* v = view();
    GridTouch t = v ? snapToDesignGrid(*v, pixels) : GridTouch{pixels, pixels};
    if (phase == Phase::Ended || phase == Phase::Cancelled) lastPixels_.erase(pointer);
    else lastPixels_[pointer] = t.pixels;
    if (observer_) observer_->touch(phase, pointer, t.design);
    Engine::get().input().touch(phase, pointer, t.pixels);
}

bool SdlInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT: return e.window.event != SDL_WINDOWEVENT_CLOSE;
        case SDL_MOUSEBUTTONDOWN:
            // Touch screens also send mouse events; the finger events below already carry them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mouseDown_) return true;
            mouseDown_ = true;
            mousePointer_ = freePointer();
            deliver(Phase::Began, mousePointer_, screenPixels(float(e.button.x), float(e.button.y)));
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return true;
            deliver(Phase::Moved, mousePointer_, screenPixels(float(e.motion.x), float(e.motion.y)));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) return true;
            mouseDown_ = false;
            deliver(Phase::Ended, mousePointer_, screenPixels(float(e.button.x), float(e.button.y)));
            return true;
        case SDL_FINGERDOWN: {
            const View* v = view();
            Size f = v ? v->frameSize() : Size();
            int pointer = freePointer();
            fingers_[e.tfinger.fingerId] = pointer;
            deliver(Phase::Began, pointer, {e.tfinger.x * f.width, e.tfinger.y * f.height});
            return true;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end()) return true;
            const View* v = view();
            Size f = v ? v->frameSize() : Size();
            int pointer = it->second;
            if (e.type == SDL_FINGERUP) fingers_.erase(it);
            deliver(e.type == SDL_FINGERUP ? Phase::Ended : Phase::Moved, pointer,
                    {e.tfinger.x * f.width, e.tfinger.y * f.height});
            return true;
        }
        case SDL_KEYUP: {
            // The game hears keys as a phone's host sends them: released.
            KeyCode code = keyCodeOf(e.key.keysym.sym);
            if (code == KeyCode::None) return true;
            if (observer_) observer_->key(static_cast<int>(code));
            Engine::get().input().keyReleased(static_cast<int>(code));
            return true;
        }
        default: return true;
    }
}

void SdlInput::cancelAll() {
    auto down = lastPixels_;
    mouseDown_ = false;
    fingers_.clear();
    for (const auto& [pointer, pixels] : down) {
        lastPixels_.erase(pointer);
        const View* v = view();
        Vec2 design = v ? v->toDesign(pixels) : pixels;
        if (observer_) observer_->touch(Phase::Cancelled, pointer, design);
        Engine::get().input().touch(Phase::Cancelled, pointer, pixels);
    }
}

}  // namespace stage

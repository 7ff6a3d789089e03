/*
 * Turns mouse presses and fingers into numbered pointers and passes each touch through one place,
 * deliver, which tells the observer first and the engine second. handle sorts the events and
 * brings positions to screen pixels. lastPixels_ holds the pointers now down: freePointer picks
 * new ids around it and cancelAll ends what is left in it.
 */
#include "engine/backends/sdl/SdlInput.h"

#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/View.h"
#include "engine/platform/HostInput.h"

namespace stage {

namespace {

using Phase = EventDispatcher::TouchPhase;

// The engine makes the view when it starts, so the screen's pixels are always the view's.
const View* view() { return Engine::get().director().openGLView(); }

}  // namespace

KeyCode keyCodeOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Back;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        default: return KeyCode::None;
    }
}

// Scales by frame size over window size: in a window 800 wide with a frame 1600 wide, x = 100
// becomes 200. While the window size is still 0 the factor stays 1, which avoids dividing by zero.
Vec2 SdlInput::screenPixels(float x, float y) const {
    const View* v = view();
    Size f = v ? v->frameSize() : Size();
    float sx = windowW_ > 0 ? f.width / static_cast<float>(windowW_) : 1;
    float sy = windowH_ > 0 ? f.height / static_cast<float>(windowH_) : 1;
    return {x * sx, y * sy};
}

// The lowest id not down: with 0 and 2 held it gives 1. An id is used again once its touch has
// ended.
int SdlInput::freePointer() const {
    for (int id = 0;; ++id)
        if (!lastPixels_.count(id)) return id;
}

void SdlInput::deliver(Phase phase, int pointer, Vec2 pixels) {
    const View* v = view();
    GridTouch t = v ? snapToDesignGrid(*v, pixels) : GridTouch{pixels, pixels};
    // An ended pointer leaves the map before anyone is told, so its id is already free during the
    // calls below. A live one keeps the pixels the engine gets, so that a cancel repeats that
    // spot.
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
            // Kept for the whole press, so that moves and the release carry the same id while
            // fingers come and go.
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
            // SDL gives finger positions as fractions of the window: 0.5 across a frame 1280 wide
            // is 640.
            deliver(Phase::Began, pointer, {e.tfinger.x * f.width, e.tfinger.y * f.height});
            return true;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto it = fingers_.find(e.tfinger.fingerId);
            // A finger already ended by cancelAll is not found here, so its later moves and
            // release are dropped.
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
    // A copy, because the loop erases from the map. The mouse and finger state is cleared first,
    // so that a release arriving later does not end the same touch twice.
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

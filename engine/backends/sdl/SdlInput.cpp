#include "engine/backends/sdl/SdlInput.h"

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/events/EventDispatcher.h"

namespace stage {

namespace {

using Phase = EventDispatcher::TouchPhase;

void deliver(Phase phase, Touch& t) { Engine::get().events().dispatchTouch(phase, t); }

// The engine makes the view when it starts, so the screen's pixels are always the view's.
Size frameSize() {
    View* v = Engine::get().director().openGLView();
    return v ? v->frameSize() : Size();
}

}  // namespace

KeyCode keyCodeOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Back;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        default: return KeyCode::None;
    }
}

Vec2 SdlInput::screenPixels(float x, float y) const {
    Size f = frameSize();
    float sx = windowW_ > 0 ? f.width / windowW_ : 1, sy = windowH_ > 0 ? f.height / windowH_ : 1;
    return {x * sx, y * sy};
}

int SdlInput::freeTouchId() const {
    for (int id = 0;; ++id) {
        bool used = mouse_ && mouse_->id() == id;
        for (const auto& [fid, t] : fingers_) used = used || t->id() == id;
        if (!used) return id;
    }
}

void SdlInput::deliverKey(SDL_Keycode key, bool pressed) {
    KeyCode code = keyCodeOf(key);
    if (code == KeyCode::None) return;
    if (pressed) Engine::get().events().dispatchKeyPressed(code);
    else Engine::get().events().dispatchKeyReleased(code);
}

bool SdlInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) setWindowSize(e.window.data1, e.window.data2);
            return true;
        case SDL_MOUSEBUTTONDOWN:
            // Touch screens also send mouse events; the finger events below already carry them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mouse_) return true;
            mouse_ = std::make_unique<Touch>(freeTouchId(), screenPixels(float(e.button.x), float(e.button.y)));
            deliver(Phase::Began, *mouse_);
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouse_) return true;
            mouse_->moveTo(screenPixels(float(e.motion.x), float(e.motion.y)));
            deliver(Phase::Moved, *mouse_);
            return true;
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouse_) return true;
            auto t = std::move(mouse_);
            t->moveTo(screenPixels(float(e.button.x), float(e.button.y)));
            deliver(Phase::Ended, *t);
            return true;
        }
        case SDL_FINGERDOWN: {
            Size f = frameSize();
            auto t = std::make_unique<Touch>(freeTouchId(), Vec2(e.tfinger.x * f.width, e.tfinger.y * f.height));
            Touch& ref = *t;
            fingers_[e.tfinger.fingerId] = std::move(t);
            deliver(Phase::Began, ref);
            return true;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end()) return true;
            Size f = frameSize();
            it->second->moveTo({e.tfinger.x * f.width, e.tfinger.y * f.height});
            if (e.type == SDL_FINGERMOTION) {
                deliver(Phase::Moved, *it->second);
            } else {
                auto t = std::move(it->second);
                fingers_.erase(it);
                deliver(Phase::Ended, *t);
            }
            return true;
        }
        case SDL_KEYDOWN:
            if (!e.key.repeat) deliverKey(e.key.keysym.sym, true);
            return true;
        case SDL_KEYUP: deliverKey(e.key.keysym.sym, false); return true;
        default: return true;
    }
}

void SdlInput::cancelAll() {
    if (auto t = std::move(mouse_)) deliver(Phase::Cancelled, *t);
    auto fingers = std::move(fingers_);
    fingers_.clear();
    for (auto& [id, t] : fingers) deliver(Phase::Cancelled, *t);
}

}  // namespace stage

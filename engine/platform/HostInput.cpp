/*
 * Turns a host's pointer, key and sensor calls into engine events, dispatched before each call
 * returns. A Began stores a Touch under its pointer id, later phases move and resend that same
 * object, and its end removes it after the dispatch.
 */
#include "engine/platform/HostInput.h"

#include "engine/base/LogLimit.h"
#include "engine/core/Engine.h"

namespace stage {

void HostInput::touch(Phase phase, int id, Vec2 pixels) {
    auto it = down_.find(id);
    if (it == down_.end() && phase != Phase::Began) {
        Touch lone(id, pixels);
        Engine::get().events().dispatchTouch(phase, lone);
        return;
    }
    if (it == down_.end() && down_.size() >= kMaxTouches) {
        STAGE_LOGW_LIMITED("INPUT", "touch table full", "touch of pointer %d dropped: %zu pointers are down already",
                           id, down_.size());
        return;
    }
    if (phase == Phase::Began) {
        it = down_.insert_or_assign(id, std::make_unique<Touch>(id, pixels)).first;
    } else {
        it->second->moveTo(pixels);
    }
    // The touch lives until after its last dispatch: a handler may hold it for the whole call.
    Touch* t = it->second.get();
    Engine::get().events().dispatchTouch(phase, *t);
    if (phase == Phase::Ended || phase == Phase::Cancelled) {
        // Looked up again because a handler may have changed the table during the dispatch;
        // comparing pointers spares a newer touch under the same id.
        auto done = down_.find(id);
        if (done != down_.end() && done->second.get() == t) down_.erase(done);
    }
}

void HostInput::keyReleased(int code) { Engine::get().events().dispatchKeyReleased(static_cast<KeyCode>(code)); }

void HostInput::acceleration(double x, double y, double z, double timestamp) {
    Engine::get().events().dispatchAcceleration(Acceleration{x, y, z, timestamp});
}

void HostInput::cancelAll() {
    // Emptied before the first dispatch, so a handler that calls back in finds no pointer down.
    auto touches = std::move(down_);
    down_.clear();
    for (auto& [id, t] : touches) Engine::get().events().dispatchTouch(Phase::Cancelled, *t);
}

}  // namespace stage

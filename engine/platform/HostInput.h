// Input as a host hands it over: touch phases by pointer id in screen pixels (origin top left), keys in the
// engine's numbering, accelerometer readings. Keeps one touch per pointer between its down and its end, in a
// table of kMaxTouches: a host may send any pointer id, and never an up for some of them.
#pragma once

#include <map>
#include <memory>

#include "engine/base/Geometry.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Events.h"

namespace stage {

class HostInput {
public:
    using Phase = EventDispatcher::TouchPhase;

    // More fingers than any screen reports at once.
    static constexpr size_t kMaxTouches = 32;

    // One phase of pointer `id`. A move or an end of a pointer that is not down goes out with a fresh touch at
    // that point (no listener claimed it, so none hears it); it leaves nothing behind. A down of a new pointer
    // while kMaxTouches are down is dropped with a log line; an up or a cancel frees its pointer's place.
    void touch(Phase phase, int id, Vec2 pixels);
    void keyReleased(int code);
    void acceleration(double x, double y, double z, double timestamp);

    // Ends every touch still down (cancelled).
    void cancelAll();
    // Forgets the touches without delivering anything (the engine is going).
    void clear() { down_.clear(); }
    // The pointers down now.
    size_t touchesDown() const { return down_.size(); }

private:
    std::map<int, std::unique_ptr<Touch>> down_;
};

}  // namespace stage

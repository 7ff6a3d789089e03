// Turns SDL's mouse, finger and key events into the host's input: touch phases by pointer in screen pixels
// (origin top left), keys released in the engine's numbering (Escape and Android back as 6, Backspace as 7).
// Everything goes through the engine's HostInput, the same door the script runner and the Java host use.
#pragma once

#include <map>

#include <SDL.h>

#include "engine/base/Geometry.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Events.h"
#include "engine/platform/DesignGrid.h"

namespace stage {

class View;

// Hears what the window hands the game, each at the moment it is delivered: a recorder writes it down, the
// player reacts to its own keys. Touch points are in design points, exactly as the game sees them.
class WindowObserver {
public:
    virtual ~WindowObserver() = default;
    virtual void touch(EventDispatcher::TouchPhase /*phase*/, int /*pointer*/, Vec2 /*design*/) {}
    virtual void key(int /*code*/) {}
    virtual void lifecycle(bool /*background*/) {}
    // F5: the player's own key, not the game's.
    virtual void reload() {}
};

class SdlInput {
public:
    // The window's size in its own coordinates, to scale mouse positions to the screen's pixels.
    void setWindowSize(int width, int height) { windowW_ = width, windowH_ = height; }
    void setObserver(WindowObserver* observer) { observer_ = observer; }

    // Delivers one event to the game. False when it asks to close the window.
    bool handle(const SDL_Event& e);

    // Ends touches still down (cancelled), e.g. when the window closes or loses focus under a finger.
    void cancelAll();

private:
    Vec2 screenPixels(float windowX, float windowY) const;
    int freePointer() const;
    void deliver(EventDispatcher::TouchPhase phase, int pointer, Vec2 pixels);

    int windowW_ = 0, windowH_ = 0;
    WindowObserver* observer_ = nullptr;
    bool mouseDown_ = false;
    int mousePointer_ = 0;
    std::map<SDL_FingerID, int> fingers_;  // finger -> pointer id
    std::map<int, Vec2> lastPixels_;       // pointer -> where it was last delivered, for a cancel
};

// The engine's key code of an SDL key; KeyCode::None for keys the game does not know.
KeyCode keyCodeOf(SDL_Keycode key);

}  // namespace stage

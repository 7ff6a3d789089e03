// Turns SDL's mouse, finger and key events into the engine's touches and key codes: touches in screen pixels
// (origin top left), Escape and Android back as code 6, Backspace as 7.
#pragma once

#include <map>
#include <memory>

#include <SDL.h>

#include "engine/base/Geometry.h"
#include "engine/events/Events.h"

namespace stage {

class SdlInput {
public:
    // The window's size in its own coordinates, to scale mouse positions to the screen's pixels.
    void setWindowSize(int width, int height) { windowW_ = width, windowH_ = height; }

    // Delivers one event to the engine's dispatcher. False when it asks to close the window.
    bool handle(const SDL_Event& e);

    // Ends touches still down (cancelled), e.g. when the window closes under a finger.
    void cancelAll();

private:
    Vec2 screenPixels(float windowX, float windowY) const;
    int freeTouchId() const;
    void deliverKey(SDL_Keycode key, bool pressed);

    int windowW_ = 0, windowH_ = 0;
    std::unique_ptr<Touch> mouse_;                       // the left button, while held
    std::map<SDL_FingerID, std::unique_ptr<Touch>> fingers_;
};

// The engine's key code of an SDL key; KeyCode::None for keys the game does not know.
KeyCode keyCodeOf(SDL_Keycode key);

}  // namespace stage

// What a frame needs from outside the engine: the surface's size, input pumped in, the frame presented,
// pacing, the audio backend and what draws pictures. A desktop window, the headless runner and a Java host
// each sit behind it; the host that starts the engine makes its platform and hands it over, so nothing above a
// backend knows which one runs.
#pragma once

#include <memory>
#include <string>

#include "engine/base/Geometry.h"

namespace stage {

class AudioBackend;
class FrameRenderer;

class Platform {
public:
    virtual ~Platform() = default;

    // For log lines: "headless", "window", "java".
    virtual const char* name() const = 0;
    // True when someone sees the frames and gives input (a window that opened, a Java host).
    virtual bool interactive() const = 0;

    // The drawing surface in pixels.
    virtual Size surfaceSize() const = 0;
    // The host reports a new surface size; the engine updates the view after this.
    virtual void resize(Size pixels) = 0;

    // Delivers the input waiting since the last frame. False when the user closed the window.
    virtual bool pumpInput() = 0;
    // Draws the frame that has just run and shows it.
    virtual void present() = 0;
    // Waits out the rest of the frame interval (no wait where the host paces frames).
    virtual void pace(double frameSeconds) = 0;

    // The sound backend this platform plays through; null: silent.
    virtual std::unique_ptr<AudioBackend> createAudio() = 0;
    // What draws screen captures at the screen's size; null when nothing can (a capture then fails, logged).
    virtual FrameRenderer* pictureRenderer() = 0;
    // Opens a web address outside the game; false when there is no way to.
    virtual bool openURL(const std::string& url) = 0;
};

}  // namespace stage

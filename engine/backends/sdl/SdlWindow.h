// The desktop window: an SDL window and renderer that show the game, pump its input and pace its frames.
// Resizable (the view's exact fit follows the new size), F11 for full screen, and minimising or losing focus
// is the host's background, as a phone's host pauses the app. Without a display open() fails with one log
// line, and the caller runs headless instead. Frames are drawn through OpenGL ES 2 when SDL can make a GLES 2
// context for the window, else (or with CAKE_RENDERER=software) with an SDL renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/backends/sdl/SdlInput.h"

struct SDL_Renderer;
struct SDL_Window;

namespace stage {

class FrameRenderer;
class GlesRenderer;
class Renderer;

class SdlWindow {
public:
    SdlWindow();
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // A window of w x h pixels. False without a display (no DISPLAY or WAYLAND_DISPLAY and no
    // SDL_VIDEODRIVER chosen, or SDL's video fails).
    bool open(int w, int h, const std::string& title);
    bool isOpen() const { return window_ != nullptr; }

    // Delivers pending touches, keys and window changes to the engine; call at frame start. False once the
    // window was closed.
    bool pumpEvents();
    // Draws the current frame and shows it.
    void present();
    // Waits out the rest of a frame of `interval` seconds since the last one.
    void pace(double interval);

    // The window's icon from a PNG's bytes (read from the pack: it may sit in an archive); false (one log
    // line naming `label`) when they do not decode.
    bool setIcon(const std::string& png, const std::string& label);
    void toggleFullScreen();
    bool fullScreen() const;
    void setObserver(WindowObserver* observer);

    void close();
    // What draws the frames: "gles2" or "software" (SDL's renderer); null while closed.
    const FrameRenderer* frameRenderer() const;

private:
    void windowEvent(const SDL_Event& e);
    void setBackground(bool background);
    void followSize();
    // A GLES 2 context and renderer for the window; false (and nothing kept) when SDL or the driver refuse.
    bool openGles();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    void* gl_ = nullptr;  // SDL's GLES 2 context, when frames go through the GPU
    std::unique_ptr<GlesRenderer> gles_;
    SdlInput input_;
    WindowObserver* observer_ = nullptr;
    uint64_t nextFrame_ = 0;  // performance-counter tick at which the next frame is due
    bool videoStarted_ = false;
    bool background_ = false;
    bool minimised_ = false;
    bool focused_ = true;
};

// Whether a window can be tried at all (a display is named in the environment).
bool displayAvailable();

}  // namespace stage

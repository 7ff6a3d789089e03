// An RGBA surface with SDL's software renderer on it: drawing without a display.
#pragma once

struct SDL_Renderer;
struct SDL_Surface;

namespace stage {

class SoftwareTarget {
public:
    SoftwareTarget(int width, int height);  // invalid (and logged) when SDL cannot make it
    ~SoftwareTarget();
    SoftwareTarget(const SoftwareTarget&) = delete;
    SoftwareTarget& operator=(const SoftwareTarget&) = delete;

    bool valid() const { return renderer_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Surface* surface() const { return surface_; }

private:
    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

}  // namespace stage

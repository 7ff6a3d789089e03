// The Java host's side of a frame: the host owns the surface, delivers input through the library's natives
// (on its rendering thread, between frames) and paces frames itself; the library draws each frame so that
// the host can copy it out (readPixels).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/platform/Platform.h"

namespace stage {

class JniPlatform : public Platform {
public:
    explicit JniPlatform(Size surface) : surface_(surface) {}

    const char* name() const override { return "java"; }
    bool interactive() const override { return true; }
    Size surfaceSize() const override { return surface_; }
    void resize(Size pixels) override;
    bool pumpInput() override { return true; }  // the natives have delivered it already
    void present() override { draw(); }
    void pace(double) override {}  // the host calls frame() at its own rate
    std::unique_ptr<AudioBackend> createAudio() override;
    bool openURL(const std::string& url) override;

    // The last drawn frame as ARGB values, rows from the top. False before the first frame, after a resize
    // until the next one, or when `count` is smaller than the surface.
    bool readPixels(uint32_t* out, size_t count) const;

private:
    // The one drawing step of a frame: the software renderer into the offscreen target, which readPixels
    // copies from.
    void draw();

    Size surface_;
    bool drawn_ = false;
};

}  // namespace stage

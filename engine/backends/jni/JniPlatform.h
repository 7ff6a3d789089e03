// The Java host's side of a frame: the host owns the surface, delivers input through the library's natives
// (on its rendering thread, between frames) and paces frames itself; the library draws each frame so that
// the host can copy it out (readPixels).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/platform/Platform.h"
#include "engine/render/SurfaceRenderer.h"

namespace stage {

class JniPlatform : public Platform {
public:
    // Made on the host's rendering thread, by the first surfaceChanged.
    explicit JniPlatform(Size surface);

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
    // The one drawing step of a frame: with the GLES 2 context the host made current before its surface, into
    // that surface; without one, the software renderer into the offscreen target. readPixels copies from it.
    void draw();

    Size surface_;
    SurfaceRenderer renderer_;
    bool drawn_ = false;
};

}  // namespace stage

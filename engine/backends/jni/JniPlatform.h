// The Java host's side of a frame: the host owns the surface, delivers input through the library's natives
// (on its rendering thread, between frames) and paces frames itself; the library draws each frame so that
// the host can copy it out (readPixels).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/platform/Platform.h"
#include "engine/render/gles/SurfaceRenderer.h"

namespace stage {

class JniPlatform : public Platform {
public:
    // The sound the host's build plays through; null or a null backend: silent.
    using MakeAudio = std::unique_ptr<AudioBackend> (*)();

    // Made on the host's rendering thread, by the first surfaceChanged, with what the host's build brings: its
    // software renderer (null: none, frames only on the host's GPU context) and its sound.
    JniPlatform(Size surface, SurfaceRenderer::Software software, MakeAudio audio);

    const char* name() const override { return "java"; }
    bool interactive() const override { return true; }
    Size surfaceSize() const override { return surface_; }
    void resize(Size pixels) override;
    bool pumpInput() override { return true; }  // the natives have delivered it already
    void present() override { draw(); }
    void pace(double) override {}  // the host calls frame() at its own rate
    std::unique_ptr<AudioBackend> createAudio() override;
    FrameRenderer* pictureRenderer() override;
    bool openURL(const std::string& url) override;

    // The last drawn frame as ARGB values, rows from the top. False before the first frame, after a resize
    // until the next one, or when `count` is smaller than the surface.
    bool readPixels(uint32_t* out, size_t count) const;

private:
    // The one drawing step of a frame: with the GLES 2 context the host made current before its surface, into
    // that surface; without one, the software renderer (if any) into its own target. readPixels copies from it.
    void draw();

    Size surface_;
    SurfaceRenderer renderer_;
    MakeAudio makeAudio_;
    bool drawn_ = false;
};

}  // namespace stage

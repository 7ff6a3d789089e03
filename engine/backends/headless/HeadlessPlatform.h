// No window and no sound device: frames run as fast as the caller asks, nothing is shown, every sound call
// is recorded. Shots and captures still draw through the software renderer.
#pragma once

#include "engine/platform/Platform.h"

namespace stage {

class HeadlessPlatform : public Platform {
public:
    explicit HeadlessPlatform(Size surface) : surface_(surface) {}

    const char* name() const override { return "headless"; }
    bool interactive() const override { return false; }
    Size surfaceSize() const override { return surface_; }
    void resize(Size pixels) override { surface_ = pixels; }
    bool pumpInput() override { return true; }
    void present() override {}
    void pace(double) override {}
    std::unique_ptr<AudioBackend> createAudio() override;
    FrameRenderer* pictureRenderer() override;  // the software renderer
    bool openURL(const std::string&) override { return false; }

private:
    Size surface_;
};

}  // namespace stage

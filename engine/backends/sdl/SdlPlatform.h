// The desktop window: SDL draws, pumps input and paces frames; sound through the mixer when a device opens.
// When no window opens it runs headless by itself (no frames shown, recorded sound).
#pragma once

#include <memory>
#include <string>

#include "engine/backends/headless/HeadlessPlatform.h"
#include "engine/backends/sdl/SdlWindow.h"

namespace stage {

class SdlPlatform : public HeadlessPlatform {
public:
    SdlPlatform(Size surface, const std::string& title);

    const char* name() const override { return window_.isOpen() ? "window" : "headless"; }
    bool interactive() const override { return window_.isOpen(); }
    bool pumpInput() override;
    void present() override;
    void pace(double frameSeconds) override;
    std::unique_ptr<AudioBackend> createAudio() override;
    bool openURL(const std::string& url) override;

    // The player's hooks: what the window delivers (for a recorder, F5), and its icon.
    void setObserver(WindowObserver* observer) { window_.setObserver(observer); }
    bool setIcon(const std::string& png, const std::string& label) { return window_.setIcon(png, label); }
    SdlWindow& window() { return window_; }

private:
    SdlWindow window_;
    bool presentedOnce_ = false;
};

}  // namespace stage

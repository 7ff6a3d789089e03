// The one place that knows the backends: every other file talks to Platform.
#include "engine/backends/headless/HeadlessPlatform.h"
#include "engine/backends/jni/JniPlatform.h"
#include "engine/backends/sdl/SdlPlatform.h"
#include "engine/backends/sdl/SdlWindow.h"
#include "engine/core/Engine.h"

namespace stage {

// The caller owns the result, which is never null. Only the window backend takes the title; all of
// them start from the configured screen size.
std::unique_ptr<Platform> createPlatform(PlatformKind kind, const EngineConfig& config) {
    Size surface(static_cast<float>(config.screenWidth), static_cast<float>(config.screenHeight));
    switch (kind) {
        case PlatformKind::Window: return std::make_unique<SdlPlatform>(surface, config.windowTitle);
        case PlatformKind::JavaHost: return std::make_unique<JniPlatform>(surface);
        // Headless shares the return below with any value outside the enum, so an unexpected kind
        // still gets a working platform.
        case PlatformKind::Headless: break;
    }
    return std::make_unique<HeadlessPlatform>(surface);
}

bool windowAvailable() { return displayAvailable(); }

}  // namespace stage

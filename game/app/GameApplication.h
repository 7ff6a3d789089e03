// The game's application: configures the view, the search paths and the per-run flags at launch, then
// runs the loading scene.
#pragma once

#include <memory>

#include "engine/core/Application.h"

namespace cake {

class GameApplication : public stage::Application {
public:
    GameApplication() = default;
    ~GameApplication() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

// The process-wide slot the native entry fills; destroyed at process exit (or when a test's engine goes).
std::unique_ptr<GameApplication>& applicationHolder();

}  // namespace cake

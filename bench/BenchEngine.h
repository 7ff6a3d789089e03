// A started engine on the bundled asset pack, with the game's view and search paths, for benchmarks.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/backends/headless/HeadlessPlatform.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/View.h"
#include "game/assets/RequiredAssets.h"

// Starts the engine headless first, because the steps after it reach the director and the file
// layer through Engine::get(). Platform, view and design resolution are all 960 x 640, so ExactFit
// scales by 960/960 and 640/640, that is 1 on both axes. The writable folder's name is fixed, so
// successive runs share it; the caller ends with Engine::shutdown().
inline void startBenchEngine(const std::string& assetRoot = CAKE_ASSET_DIR) {
    stage::EngineConfig c;
    c.assetRoot = assetRoot;
    c.writableDir = (std::filesystem::temp_directory_path() / "cake_bench_data").string();
    stage::Engine::start(c, std::make_unique<stage::HeadlessPlatform>(stage::Size(960, 640)));
    auto view = std::make_unique<stage::View>("bench", stage::Size(960, 640));
    view->setDesignResolutionSize(960, 640, stage::ResolutionPolicy::ExactFit);
    stage::Engine::get().director().setOpenGLView(std::move(view));
    stage::Engine::get().director().setAnimationInterval(1.0f / 30);
    for (const std::string& dir : cake::assetSearchPaths()) stage::Engine::get().files().addSearchPath(dir);
}

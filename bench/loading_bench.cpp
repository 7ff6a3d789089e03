// The loading screen: building it, and one frame of it (actions, timeline, particles; no drawing).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/View.h"
#include "engine/timeline/SceneReader.h"
#include "game/screens/Splash.h"

namespace {

void startEngine() {
    stage::EngineConfig c;
    c.assetRoot = CAKE_ASSET_DIR;
    c.writableDir = (std::filesystem::temp_directory_path() / "cake_bench_data").string();
    stage::Engine::start(c);
    auto view = std::make_unique<stage::View>("bench", stage::Size(960, 640));
    view->setDesignResolutionSize(960, 640, stage::ResolutionPolicy::ExactFit);
    stage::Engine::get().director().setOpenGLView(std::move(view));
    stage::Engine::get().director().setAnimationInterval(1.0f / 30);
    for (const char* dir : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
        stage::Engine::get().files().addSearchPath(dir);
}

void BM_BuildLoadingScene(benchmark::State& state) {
    startEngine();
    for (auto _ : state) {
        auto scene = cake::Splash::createScene();
        benchmark::DoNotOptimize(scene.get());
    }
    stage::Engine::shutdown();
}
BENCHMARK(BM_BuildLoadingScene)->Unit(benchmark::kMicrosecond);

// Cold: the scene-file cache emptied each time, as on the first start.
void BM_BuildLoadingSceneCold(benchmark::State& state) {
    startEngine();
    for (auto _ : state) {
        stage::SceneReader::clearCache();
        auto scene = cake::Splash::createScene();
        benchmark::DoNotOptimize(scene.get());
    }
    stage::Engine::shutdown();
}
BENCHMARK(BM_BuildLoadingSceneCold)->Unit(benchmark::kMicrosecond);

void BM_LoadingSceneFrame(benchmark::State& state) {
    startEngine();
    stage::Engine::get().director().runWithScene(cake::Splash::createScene());
    for (int i = 0; i < 30; ++i) stage::Engine::get().director().mainLoop();  // warm: animations, particles
    for (auto _ : state) {
        stage::Director& d = stage::Engine::get().director();
        d.mainLoop();
        if (d.frameCount() > 150) {  // stay on the loading screen: rebuild before the hand-over
            state.PauseTiming();
            stage::Engine::shutdown();
            startEngine();
            stage::Engine::get().director().runWithScene(cake::Splash::createScene());
            for (int i = 0; i < 30; ++i) stage::Engine::get().director().mainLoop();
            state.ResumeTiming();
        }
    }
    stage::Engine::shutdown();
}
BENCHMARK(BM_LoadingSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

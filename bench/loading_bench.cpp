// The loading screen: building it, and one frame of it (actions, timeline, particles; no drawing).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/BenchEngine.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/View.h"
#include "engine/timeline/SceneReader.h"
#include "game/screens/Splash.h"

namespace {

void BM_BuildLoadingScene(benchmark::State& state) {
    startBenchEngine();
    for (auto _ : state) {
        auto scene = cake::Splash::createScene();
        benchmark::DoNotOptimize(scene.get());
    }
    stage::Engine::shutdown();
}
BENCHMARK(BM_BuildLoadingScene)->Unit(benchmark::kMicrosecond);

// Cold: the scene-file cache emptied each time, as on the first start.
void BM_BuildLoadingSceneCold(benchmark::State& state) {
    startBenchEngine();
    for (auto _ : state) {
        stage::SceneReader::clearCache();
        auto scene = cake::Splash::createScene();
        benchmark::DoNotOptimize(scene.get());
    }
    stage::Engine::shutdown();
}
BENCHMARK(BM_BuildLoadingSceneCold)->Unit(benchmark::kMicrosecond);

void BM_LoadingSceneFrame(benchmark::State& state) {
    startBenchEngine();
    stage::Engine::get().director().runWithScene(cake::Splash::createScene());
    for (int i = 0; i < 30; ++i) stage::Engine::get().director().mainLoop();  // warm: animations, particles
    for (auto _ : state) {
        stage::Director& d = stage::Engine::get().director();
        d.mainLoop();
        if (d.frameCount() > 150) {  // stay on the loading screen: rebuild before the hand-over
            state.PauseTiming();
            stage::Engine::shutdown();
            startBenchEngine();
            stage::Engine::get().director().runWithScene(cake::Splash::createScene());
            for (int i = 0; i < 30; ++i) stage::Engine::get().director().mainLoop();
            state.ResumeTiming();
        }
    }
    stage::Engine::shutdown();
}
BENCHMARK(BM_LoadingSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

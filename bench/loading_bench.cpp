// One frame of the loading screen: actions, timeline, particles; no drawing. (Its build is measured with
// the other scenes' in scene_build_bench.cpp.)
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

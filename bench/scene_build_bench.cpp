// Building each of the game's eight scenes as a whole: the scene created and entered (the first scene of the
// director, so it enters at once), and every image it asked for decoded and ready to draw.
//
// Two starting points, set up outside the timing:
//  - "Cold": nothing cached at all, as at the first launch (scene files unread, no image decoded);
//  - "InPlay": scene files unread, the texture cache holding only what the game keeps across scenes (what
//    the previous build left behind is released first, as the game's own removeUnusedTextures does).
// BM_SceneBuildScaled times each against the same build with every picture at 2x each side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/BenchEngine.h"
#include "bench/GameScenes.h"
#include "bench/Packs.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/timeline/SceneReader.h"

namespace {

enum class Start { Cold, InPlay };

void sceneBuild(benchmark::State& state, const GameScene& scene, Start start) {
    startBenchEngine();
    stage::Director& d = stage::Engine::get().director();
    stage::TextureCache& textures = stage::Engine::get().textures();
    // One build before measuring, so that what the game keeps across scenes is in place for "InPlay".
    d.runWithScene(scene.make());
    for (auto _ : state) {
        state.PauseTiming();
        d.reset();
        stage::SceneReader::clearCache();
        if (start == Start::Cold) textures.removeAllTextures();
        else textures.removeUnusedTextures();
        state.ResumeTiming();

        d.runWithScene(scene.make());
        textures.finishDecoding();
    }
    state.counters["textures"] = static_cast<double>(textures.size());
    stage::Engine::shutdown();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One timed build of `scene` on a fresh engine over `assets`, from the given starting point (see above).
double timedBuild(const GameScene& scene, Start start, const std::string& assets) {
    startBenchEngine(assets);
    stage::Director& d = stage::Engine::get().director();
    stage::TextureCache& textures = stage::Engine::get().textures();
    d.runWithScene(scene.make());
    textures.finishDecoding();
    d.reset();
    stage::SceneReader::clearCache();
    if (start == Start::Cold) textures.removeAllTextures();
    else textures.removeUnusedTextures();
    const auto t0 = std::chrono::steady_clock::now();
    d.runWithScene(scene.make());
    textures.finishDecoding();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    stage::Engine::shutdown();
    return us;
}

// The same build with the bundled pack and with every picture at 2x each side (4x the pixels, as ImageMagick
// exports them), one after the other in each iteration: the ratio is taken under one load.
void sceneBuildScaled(benchmark::State& state, const GameScene& scene, Start start) {
    const std::string scaled = scaledPack();
    if (scaled.empty()) {
        state.SkipWithError("no 2x pack");
        return;
    }
    std::vector<double> bundled, big, ratios;
    for (auto _ : state) {
        const double a = timedBuild(scene, start, CAKE_ASSET_DIR), b = timedBuild(scene, start, scaled);
        state.SetIterationTime((a + b) / 1e6);
        bundled.push_back(a);
        big.push_back(b);
        ratios.push_back(b / a);
    }
    state.counters["bundled_us"] = median(bundled);
    state.counters["2x_us"] = median(big);
    state.counters["2x_over_bundled"] = median(ratios);
    state.counters["ratio_lo"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_hi"] = *std::max_element(ratios.begin(), ratios.end());
}

[[maybe_unused]] const bool registered = [] {
    for (const GameScene& s : kGameScenes) {
        for (auto [start, label] : {std::pair{Start::Cold, "Cold"}, {Start::InPlay, "InPlay"}}) {
            benchmark::RegisterBenchmark((std::string("BM_SceneBuild/") + s.name + "/" + label).c_str(),
                                         [&s, start = start](benchmark::State& st) { sceneBuild(st, s, start); })
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark((std::string("BM_SceneBuildScaled/") + s.name + "/" + label).c_str(),
                                         [&s, start = start](benchmark::State& st) {
                                             sceneBuildScaled(st, s, start);
                                         })
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(9)
                ->UseManualTime();
        }
    }
    return true;
}();

}  // namespace

// Building each of the game's eight scenes as a whole: the scene created and entered (the first scene of the
// director, so it enters at once), and every image it asked for decoded and ready to draw.
//
// Two starting points, set up outside the timing:
//  - "Cold": nothing cached at all, as at the first launch (scene files unread, no image decoded);
//  - "InPlay": scene files unread, the texture cache holding only what the game keeps across scenes (what
//    the previous build left behind is released first, as the game's own removeUnusedTextures does).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchEngine.h"
#include "bench/GameScenes.h"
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

[[maybe_unused]] const bool registered = [] {
    for (const GameScene& s : kGameScenes) {
        for (auto [start, label] : {std::pair{Start::Cold, "Cold"}, {Start::InPlay, "InPlay"}}) {
            benchmark::RegisterBenchmark((std::string("BM_SceneBuild/") + s.name + "/" + label).c_str(),
                                         [&s, start = start](benchmark::State& st) { sceneBuild(st, s, start); })
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
        }
    }
    return true;
}();

}  // namespace

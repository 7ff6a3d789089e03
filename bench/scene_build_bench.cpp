// Building each of the game's eight scenes as a whole: the scene created and entered (the first scene of the
// director, so it enters at once), and every image it asked for decoded and ready to draw.
//
// Two starting points, set up outside the timing:
//  - "cold": nothing cached at all, as at the first launch (scene files unread, no image decoded);
//  - "in play": scene files unread, the texture cache holding only what the game keeps across scenes (what
//    the previous scene left behind is released first, as the game's own removeUnusedTextures does).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "bench/BenchEngine.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/timeline/SceneReader.h"
#include "game/activities/ActivityBoard.h"
#include "game/activities/CakeDecoration.h"
#include "game/activities/CakeMaking.h"
#include "game/activities/CakeSelection.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/Shopping.h"
#include "game/screens/MainMenu.h"
#include "game/screens/Splash.h"

namespace {

using Make = std::shared_ptr<stage::Scene> (*)();

enum class Start { Cold, InPlay };

void sceneBuild(benchmark::State& state, Make make, Start start) {
    startBenchEngine();
    stage::Director& d = stage::Engine::get().director();
    stage::TextureCache& textures = stage::Engine::get().textures();
    // One build before measuring, so that what the game keeps across scenes is in place for "in play".
    d.runWithScene(make());
    for (auto _ : state) {
        state.PauseTiming();
        d.reset();
        stage::SceneReader::clearCache();
        if (start == Start::Cold) textures.removeAllTextures();
        else textures.removeUnusedTextures();
        state.ResumeTiming();

        d.runWithScene(make());
        textures.finishDecoding();
    }
    state.counters["textures"] = static_cast<double>(textures.size());
    stage::Engine::shutdown();
}

#define SCENE_BUILD(Name, Maker)                                                                              \
    void BM_SceneBuild_##Name##_Cold(benchmark::State& s) { sceneBuild(s, Maker, Start::Cold); }             \
    BENCHMARK(BM_SceneBuild_##Name##_Cold)->Unit(benchmark::kMicrosecond)->UseRealTime();                     \
    void BM_SceneBuild_##Name##_InPlay(benchmark::State& s) { sceneBuild(s, Maker, Start::InPlay); }         \
    BENCHMARK(BM_SceneBuild_##Name##_InPlay)->Unit(benchmark::kMicrosecond)->UseRealTime();

SCENE_BUILD(Loading, &cake::Splash::createScene)
SCENE_BUILD(MainMenu, &cake::MainMenu::createScene)
SCENE_BUILD(FlavourSelection, &cake::GamePlaySceneCakeSelection::createScene)
SCENE_BUILD(Board, &cake::GamePlayScenceSelection::createScene)
SCENE_BUILD(Shopping, &cake::GamePlaySceneShopping::createScene)
SCENE_BUILD(CakeMaking, &cake::GamePlaySceneCakeMaking::createScene)
SCENE_BUILD(CupcakeAndJuice, &cake::GamePlaySceneCupCakeMaking::createScene)
SCENE_BUILD(Decoration, &cake::GamePlaySceneCakeDecoration::createScene)

}  // namespace

// Costs that grow with the size of a scene or the length of a run, each at 10, 100, 1,000 and 10,000.
// Every benchmark reports its fitted complexity, so a curve that is not linear shows as such.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchEngine.h"
#include "engine/actions/Action.h"
#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/DrawOrder.h"
#include "engine/scene/Scene.h"
#include "engine/services/AudioEngine.h"
#include "engine/timeline/Timeline.h"

namespace {

using namespace stage;

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {10, 100, 1000, 10000}) b->Arg(n);
    b->Complexity(benchmark::oAuto)->Unit(benchmark::kMicrosecond);
}

// A running scene with n nodes below one layer, each running a long wait (as a sprite waiting for its cue).
std::shared_ptr<Scene> sceneOf(int n, Node** layerOut = nullptr) {
    auto scene = Scene::create();
    auto layer = Node::make();
    scene->addChild(layer);
    for (int i = 0; i < n; ++i) {
        auto node = Node::make();
        node->setName("n" + std::to_string(i));
        node->setPosition(static_cast<float>(i % 960), static_cast<float>(i % 640));
        node->setContentSize(Size(10, 10));
        node->setLocalZOrder(i % 7);
        layer->addChild(node);
        node->runAction(wait(1000));
    }
    Engine::get().director().runWithScene(scene);
    Engine::get().director().mainLoop();
    if (layerOut) *layerOut = layer.get();
    return scene;
}

// A bench engine running a scene of n nodes (n from the benchmark's argument) for the length of one
// benchmark; it reports n and takes the scene down before the engine.
struct RunningScene {
    explicit RunningScene(benchmark::State& s) : state(s), n(static_cast<int>(s.range(0))) {
        startBenchEngine();
        scene = sceneOf(n, &layer);
    }
    ~RunningScene() {
        state.SetComplexityN(n);
        Engine::get().director().reset();
        scene.reset();
        Engine::shutdown();
    }
    RunningScene(const RunningScene&) = delete;
    RunningScene& operator=(const RunningScene&) = delete;

    benchmark::State& state;
    const int n;
    Node* layer = nullptr;
    std::shared_ptr<Scene> scene;
};

// Leaving a scene: the layer holding n nodes is removed and released; `prepare` dresses the layer first,
// outside the timing.
template <typename Prepare>
void runTeardown(benchmark::State& state, Prepare prepare) {
    startBenchEngine();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Node* layer = nullptr;
        auto scene = sceneOf(n, &layer);
        prepare(*layer);
        state.ResumeTiming();
        layer->removeFromParent();
        state.PauseTiming();
        Engine::get().director().reset();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    Engine::shutdown();
}

void BM_SceneTeardown(benchmark::State& state) {
    runTeardown(state, [](Node&) {});
}
BENCHMARK(BM_SceneTeardown)->Apply(sizes);

// The same, with a touch listener on every node (a board of n buttons).
void BM_SceneTeardownWithListeners(benchmark::State& state) {
    runTeardown(state, [](Node& layer) {
        for (const auto& child : layer.children()) {
            auto l = TouchListener::create();
            l->onTouchBegan = [](Touch*, Event*) { return false; };
            Engine::get().events().addEventListenerWithSceneGraphPriority(l, child.get());
        }
    });
}
BENCHMARK(BM_SceneTeardownWithListeners)->Apply(sizes);

// One frame of a timeline with n tracks, each on its own node among n siblings, 40 keys each.
void BM_TimelineFrame(benchmark::State& state) {
    RunningScene run(state);
    auto doc = std::make_shared<SceneDoc>();
    doc->timeline.animations["run"] = {0, 400};
    for (int i = 0; i < run.n; ++i) {
        Track t;
        t.path = {"n" + std::to_string(i)};
        t.property = Track::Property::Position;
        for (int k = 0; k <= 40; ++k) {
            TrackKey key;
            key.frame = k * 10.0;
            key.value = Vec2(static_cast<float>(k), static_cast<float>(i));
            t.keys.push_back(key);
        }
        doc->timeline.tracks.push_back(std::move(t));
    }
    auto timeline = std::make_shared<Timeline>("bench.csb", doc);
    run.layer->runAction(timeline);
    timeline->play("run", true);
    for (auto _ : state) Engine::get().director().mainLoop();
}
BENCHMARK(BM_TimelineFrame)->Apply(sizes);

// A tap (began and ended) in a scene of n nodes, eight of which listen.
void BM_TouchInLargeScene(benchmark::State& state) {
    RunningScene run(state);
    int heard = 0;
    for (int i = 0; i < 8; ++i) {
        auto l = TouchListener::create();
        l->onTouchBegan = [&heard](Touch*, Event*) {
            ++heard;
            return false;
        };
        Engine::get().events().addEventListenerWithSceneGraphPriority(
            l, run.layer->children()[static_cast<size_t>(i)].get());
    }
    EventDispatcher& events = Engine::get().events();
    for (auto _ : state) {
        Touch t(0, Vec2(100, 100));
        events.dispatchTouch(EventDispatcher::TouchPhase::Began, t);
        events.dispatchTouch(EventDispatcher::TouchPhase::Ended, t);
    }
    benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_TouchInLargeScene)->Apply(sizes);

// The paint order of a frame over a scene of n nodes whose positions move but whose graph stays.
void BM_DrawOrder(benchmark::State& state) {
    RunningScene run(state);
    float x = 0;
    for (auto _ : state) {
        run.layer->setPosition(x += 0.5f, 0);
        const auto& order = drawOrder(*run.scene);
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_DrawOrder)->Apply(sizes);

// The same when the graph changes every frame (a node reordered): the worst case of keeping the order.
void BM_DrawOrderChangingGraph(benchmark::State& state) {
    RunningScene run(state);
    Node* first = run.layer->children().front().get();
    int z = 0;
    for (auto _ : state) {
        first->setLocalZOrder(++z % 7);
        const auto& order = drawOrder(*run.scene);
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_DrawOrderChangingGraph)->Apply(sizes);

// n effect plays of one sound through the game's search paths, on the recording backend: what one play
// costs and what the backend keeps after n of them.
void BM_EffectPlays(benchmark::State& state) {
    startBenchEngine();
    const int n = static_cast<int>(state.range(0));
    AudioEngine& audio = Engine::get().audio();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) audio.playEffect("sounds/selection.mp3");
    }
    auto* headless = dynamic_cast<HeadlessAudio*>(&audio.backend());
    state.counters["kept_calls"] = headless ? static_cast<double>(headless->calls().size()) : 0;
    state.SetComplexityN(n);
    Engine::shutdown();
}
BENCHMARK(BM_EffectPlays)->Apply(sizes);

// n lookups of an image already in the texture cache.
void BM_CachedImageLookups(benchmark::State& state) {
    startBenchEngine();
    const int n = static_cast<int>(state.range(0));
    TextureCache& textures = Engine::get().textures();
    auto held = textures.addImage("home.png");
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(textures.addImage("home.png").get());
    }
    state.SetComplexityN(n);
    held.reset();
    Engine::shutdown();
}
BENCHMARK(BM_CachedImageLookups)->Apply(sizes);

}  // namespace

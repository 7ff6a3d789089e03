// Drawing: one 960 x 640 frame of the main menu in software, beside a raw SDL blit of the same sprites (same
// textures and screen rectangles, no transforms, no scene walk); their ratio is what we hold against (<= 1.3).
// And building the largest scene file of the pack (parse and textures), cold.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/BenchEngine.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/TextureCache.h"
#include "engine/core/View.h"
#include "engine/render/DrawOrder.h"
#include "engine/render/Renderer.h"
#include "engine/render/SoftwareTarget.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneReader.h"

namespace {

// The main menu's file as the running scene, optionally with its three emitters running for a second.
stage::Scene* mainMenu(bool particles) {
    auto scene = stage::Scene::create();
    scene->addChild(stage::SceneReader::createNode("MainMenu.csb"));
    if (particles) {
        for (const char* f : {"particles/playHeart.plist", "particles/stars.plist", "particles/shineStar.plist"}) {
            auto ps = stage::ParticleSystem::create(f);
            ps->setPosition(480, 320);
            scene->addChild(ps, 5);
        }
    }
    stage::Director& d = stage::Engine::get().director();
    d.runWithScene(scene);
    for (int i = 0; i < 30; ++i) d.mainLoop();
    return scene.get();
}

// The sprites of a scene as plain blits: texture and destination rectangle on the 960 x 640 screen.
struct Blits {
    std::vector<SDL_Texture*> textures;
    std::vector<SDL_Rect> rects;
    explicit Blits(stage::Scene& scene, SDL_Renderer* r) {
        for (const stage::DrawItem& item : stage::drawOrder(scene)) {
            auto* s = dynamic_cast<stage::Sprite*>(item.node);
            if (!s || !s->texture()) continue;
            stage::Size cs = s->contentSize();
            stage::Rect box = item.world.applyToRect(stage::Rect(0, 0, cs.width, cs.height));
            SDL_Texture* t = SDL_CreateTextureFromSurface(r, s->texture()->surface());
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            textures.push_back(t);
            rects.push_back({int(box.minX()), int(640 - box.maxY()), int(box.size.width), int(box.size.height)});
        }
    }
    ~Blits() {
        for (auto* t : textures) SDL_DestroyTexture(t);
    }
    void draw(SDL_Renderer* r) const {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (size_t i = 0; i < textures.size(); ++i) SDL_RenderCopy(r, textures[i], nullptr, &rects[i]);
        SDL_RenderFlush(r);
    }
};

void frameBench(benchmark::State& state, bool particles) {
    startBenchEngine();
    stage::Scene* scene = mainMenu(particles);
    stage::SoftwareTarget target(960, 640);
    stage::Renderer renderer(target.renderer());
    for (auto _ : state) {
        renderer.renderFrame();
        SDL_RenderFlush(target.renderer());  // SDL queues draws until asked to run them
    }
    state.counters["nodes"] = static_cast<double>(stage::drawOrder(*scene).size());
    stage::Engine::shutdown();
}

void BM_MainMenuFrame(benchmark::State& state) { frameBench(state, false); }
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

void BM_MainMenuFrameWithParticles(benchmark::State& state) { frameBench(state, true); }
BENCHMARK(BM_MainMenuFrameWithParticles)->Unit(benchmark::kMicrosecond);

void BM_MainMenuRawBlit(benchmark::State& state) {
    startBenchEngine();
    stage::Scene* scene = mainMenu(false);
    stage::SoftwareTarget target(960, 640);
    Blits blits(*scene, target.renderer());
    for (auto _ : state) blits.draw(target.renderer());
    state.counters["sprites"] = static_cast<double>(blits.textures.size());
    stage::Engine::shutdown();
}
BENCHMARK(BM_MainMenuRawBlit)->Unit(benchmark::kMicrosecond);

// Both in one loop, alternating, so that the ratio is measured under the same machine load.
void BM_MainMenuFrameOverBlitRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    startBenchEngine();
    stage::Scene* scene = mainMenu(false);
    stage::SoftwareTarget frameTarget(960, 640), blitTarget(960, 640);
    stage::Renderer renderer(frameTarget.renderer());
    Blits blits(*scene, blitTarget.renderer());
    Clock::duration frame{}, blit{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        renderer.renderFrame();
        SDL_RenderFlush(frameTarget.renderer());
        auto t1 = Clock::now();
        blits.draw(blitTarget.renderer());
        auto t2 = Clock::now();
        frame += t1 - t0;
        blit += t2 - t1;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = std::chrono::duration<double, std::micro>(frame).count() / n;
    state.counters["blit_us"] = std::chrono::duration<double, std::micro>(blit).count() / n;
    state.counters["ratio"] = blit.count() > 0 ? double(frame.count()) / double(blit.count()) : 0;
    stage::Engine::shutdown();
}
BENCHMARK(BM_MainMenuFrameOverBlitRatio)->Unit(benchmark::kMicrosecond);

// The largest scene file of the pack, built from nothing: parse, node tree and every texture decoded.
void BM_BuildLargestScene(benchmark::State& state) {
    startBenchEngine();
    std::string largest;
    std::uintmax_t size = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string(CAKE_ASSET_DIR) + "/scenes")) {
        if (e.path().extension() == ".csb" && e.file_size() > size) {
            size = e.file_size();
            largest = e.path().filename().string();
        }
    }
    for (auto _ : state) {
        stage::SceneReader::clearCache();
        stage::Engine::get().textures().removeAllTextures();
        auto node = stage::SceneReader::createNode(largest);
        benchmark::DoNotOptimize(node.get());
    }
    state.SetLabel(largest);
    state.counters["bytes"] = static_cast<double>(size);
    stage::Engine::shutdown();
}
BENCHMARK(BM_BuildLargestScene)->Unit(benchmark::kMicrosecond);

}  // namespace

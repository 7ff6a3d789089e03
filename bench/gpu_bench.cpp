// Both renderers on the same frames: each of the game's scenes a second into play with every emitter
// bursting, at 960 x 640 and at a phone's 2400 x 1080, drawn by the software renderer (until SDL has run
// every draw) and by the GLES 2 renderer on Mesa's llvmpipe (until glFinish). Mesa rasterises on the CPU,
// so the GPU figures that matter for a phone are the counters: draw calls, quads and texture uploads a frame.
// BM_GpuUploadsOverAPlaythrough plays every scene in turn through fades and counts uploads per frame.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchEngine.h"
#include "bench/GameScenes.h"
#include "bench/Packs.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/render/software/Renderer.h"
#include "engine/render/software/SoftwareTarget.h"
#include "engine/render/gles/GlesRenderer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/support/EglPbuffer.h"

namespace {

struct Screen {
    int w, h;
    const char* name;
};
constexpr Screen kScreens[] = {{960, 640, "960x640"}, {2400, 1080, "2400x1080"}};

// One pbuffer as large as the largest screen; smaller frames use its lower left corner.
testing_support::EglPbuffer& context() {
    static testing_support::EglPbuffer gl(2400, 1080);
    return gl;
}

// The pbuffer made current for one benchmark and released when it ends, whichever way: a context left
// current would send every later benchmark that draws (a host's frame) to the GPU.
struct CurrentContext {
    bool ok = context().valid() && context().makeCurrent();
    ~CurrentContext() { context().release(); }
};

void play(int frames) {
    for (int i = 0; i < frames; ++i) stage::Engine::get().director().mainLoop();
}

// The scene a second into play (intros under way), then every emitter restarted and a third of a second on.
void runScene(const GameScene& scene) {
    stage::Director& d = stage::Engine::get().director();
    d.runWithScene(scene.make());
    play(30);
    burstEmitters(*d.runningScene());
    play(10);
    stage::Engine::get().textures().finishDecoding();
}

void frame(benchmark::State& state, const GameScene& scene, Screen screen, bool gpu) {
    startBenchEngine();
    runScene(scene);
    if (gpu) {
        CurrentContext current;
        if (!current.ok) {
            state.SkipWithError(("no GLES 2 context: " + context().error()).c_str());
            stage::Engine::shutdown();
            return;
        }
        stage::GlesRenderer r(screen.w, screen.h);
        r.renderFrame();  // pictures uploaded before timing
        glFinish();
        for (auto _ : state) {
            r.renderFrame();
            glFinish();  // the rasteriser has drawn every pixel
        }
        state.counters["uploads"] = r.lastFrame().textureUploads;
        state.counters["atlas_pages"] = r.atlasPages();
        state.counters["draw_calls"] = r.lastFrame().drawCalls;
        state.counters["quads"] = r.lastFrame().quads;
    } else {
        stage::SoftwareTarget target(screen.w, screen.h);
        stage::Renderer r(target.renderer());
        r.renderFrame();
        for (auto _ : state) {
            r.renderFrame();
            SDL_RenderFlush(target.renderer());  // SDL queues draws until asked to run them
        }
        state.counters["uploads"] = r.lastFrame().textureUploads;
        state.counters["draw_calls"] = r.lastFrame().drawCalls;
        state.counters["quads"] = r.lastFrame().quads;
    }
    stage::Engine::shutdown();
}

[[maybe_unused]] const bool registered = [] {
    for (const Screen& screen : kScreens)
        for (bool gpu : {false, true})
            for (const GameScene& s : kGameScenes) {
                std::string name = std::string("BM_Frame/") + screen.name + "/" + (gpu ? "gles2/" : "software/") +
                                   s.name;
                benchmark::RegisterBenchmark(name.c_str(), [&s, screen, gpu](benchmark::State& st) {
                    frame(st, s, screen, gpu);
                })->Unit(benchmark::kMicrosecond);
            }
    return true;
}();

// Every scene in turn, replaced through the game's 0.5 s fade and played for 3 s with a burst of its
// emitters, drawn on the GPU every frame. A frame "builds" when a scene arrives in it (runWithScene or
// replaceScene) or the texture cache grows; the target is no upload in any other frame.
// The pictures below `n` that may be drawn, as the renderer gathers them.
void sceneImages(const stage::Node& n, std::vector<std::shared_ptr<stage::Texture>>& out) {
    if (auto* s = dynamic_cast<const stage::Sprite*>(&n)) {
        if (s->texture()) out.push_back(s->texture());
    } else if (auto* p = dynamic_cast<const stage::ProgressTimer*>(&n)) {
        if (p->sprite() && p->sprite()->texture()) out.push_back(p->sprite()->texture());
    } else if (auto* ps = dynamic_cast<const stage::ParticleSystem*>(&n)) {
        if (ps->texture()) out.push_back(ps->texture());
    }
    for (const auto& c : n.children()) sceneImages(*c, out);
}

// Also reported, in MB: the device memory of the atlas at its peak and after the last scene, what that scene's
// pictures sit on, and what the largest page takes (the target: the end at most the scene's plus one page);
// and the CPU copies of pixels the texture cache still holds at the end and at their peak.
void uploadsOverAPlaythrough(benchmark::State& state, const std::string& assets) {
    if (assets.empty()) {
        state.SkipWithError("no pack");
        return;
    }
    for (auto _ : state) {
        startBenchEngine(assets);
        CurrentContext current;
        if (!current.ok) {
            state.SkipWithError("no GLES 2 context");
            stage::Engine::shutdown();
            return;
        }
        stage::Director& d = stage::Engine::get().director();
        int frames = 0, building = 0, uploads = 0, steadyUploads = 0, maxSteady = 0, maxDraws = 0;
        const char* busiest = "";
        size_t peakDevice = 0, endDevice = 0, sceneDevice = 0, peakCpu = 0, endCpu = 0;
        {
            stage::GlesRenderer r(960, 640);
            const stage::Scene* lastRunning = nullptr;
            const stage::Scene* lastIncoming = nullptr;
            size_t lastCached = stage::Engine::get().textures().size();
            for (const GameScene& s : kGameScenes) {
                if (!d.runningScene()) d.runWithScene(s.make());
                else d.replaceScene(s.make());
                for (int f = 0; f < 105; ++f) {
                    if (f == 45) burstEmitters(*(d.incomingScene() ? d.incomingScene() : d.runningScene()));
                    d.mainLoop();
                    r.renderFrame();
                    size_t cached = stage::Engine::get().textures().size();
                    bool builds = d.runningScene() != lastRunning || d.incomingScene() != lastIncoming ||
                                  cached != lastCached;
                    lastRunning = d.runningScene(), lastIncoming = d.incomingScene(), lastCached = cached;
                    int up = r.lastFrame().textureUploads;
                    ++frames;
                    building += builds;
                    uploads += up;
                    if (!builds) steadyUploads += up, maxSteady = std::max(maxSteady, up);
                    if (r.lastFrame().drawCalls > maxDraws) maxDraws = r.lastFrame().drawCalls, busiest = s.name;
                    peakDevice = std::max(peakDevice, r.atlas().deviceBytes());
                    peakCpu = std::max(peakCpu, stage::Engine::get().textures().pixelBytes());
                    if (std::getenv("CAKE_BENCH_VERBOSE"))
                        std::fprintf(stderr, "%s f%d draws %d uploads %d pages %d%s\n", s.name, f,
                                     r.lastFrame().drawCalls, up, r.atlasPages(), builds ? " builds" : "");
                }
            }
            // After the whole playthrough: what is left on the device against what the last scene draws from.
            std::vector<std::shared_ptr<stage::Texture>> shown;
            sceneImages(*d.runningScene(), shown);
            endDevice = r.atlas().deviceBytes();
            sceneDevice = r.atlas().deviceBytes(&shown);
            endCpu = stage::Engine::get().textures().pixelBytes();
        }
        state.counters["frames"] = frames;
        constexpr double kMB = 1e6;
        state.counters["device_peak_MB"] = double(peakDevice) / kMB;
        state.counters["device_end_MB"] = double(endDevice) / kMB;
        state.counters["device_scene_MB"] = double(sceneDevice) / kMB;
        state.counters["cpu_pixels_peak_MB"] = double(peakCpu) / kMB;
        state.counters["cpu_pixels_end_MB"] = double(endCpu) / kMB;
        state.counters["building_frames"] = building;
        state.counters["uploads"] = uploads;
        state.counters["uploads_elsewhere"] = steadyUploads;
        state.counters["max_uploads_elsewhere"] = maxSteady;
        state.counters["max_draw_calls"] = maxDraws;
        std::fprintf(stderr, "most draw calls in one frame: %d (%s)\n", maxDraws, busiest);
        stage::Engine::shutdown();
    }
}
void BM_GpuUploadsOverAPlaythrough_Bundled(benchmark::State& state) {
    uploadsOverAPlaythrough(state, CAKE_ASSET_DIR);
}
BENCHMARK(BM_GpuUploadsOverAPlaythrough_Bundled)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GpuUploadsOverAPlaythrough_ImageMagick2x(benchmark::State& state) {
    uploadsOverAPlaythrough(state, scaledPack());
}
BENCHMARK(BM_GpuUploadsOverAPlaythrough_ImageMagick2x)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A benchmark that leaves its context current, for the test that the entry point catches it
// (bench/context_check_test.sh); registered only when CAKE_BENCH_PLANTED_LEAK is set.
[[maybe_unused]] const bool planted = [] {
    if (!std::getenv("CAKE_BENCH_PLANTED_LEAK")) return false;
    benchmark::RegisterBenchmark("BM_PlantedContextLeak", [](benchmark::State& state) {
        if (!context().valid() || !context().makeCurrent()) state.SkipWithError("no GLES 2 context");
        for (auto _ : state) benchmark::DoNotOptimize(glGetError());
    })->Iterations(1);
    return true;
}();

}  // namespace

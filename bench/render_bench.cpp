// Drawing one 960 x 640 frame in software, for each of the game's eight scenes, against a baseline that draws
// the very same sprites straight through SDL: the same images with the same linear filter, float
// destination rectangles, rotation, flips and tint (colour and cascaded opacity), one SDL_RenderCopyExF a
// sprite, and no scene walk. Both run interleaved in one loop so that their ratio is taken under the same
// machine load; the engine's frame should cost no more than the baseline (ratio <= 1.0).
//
// The engine copies an opaque image at full alpha instead of blending it, and does not clear under a first
// picture that copies over the whole target: the same picture, less work. A second baseline copies opaque
// images too (and still clears), so `ratio_copying` shows what is left once SDL is given the first shortcut.
//
// Particles, progress bars and web pages are hidden on both sides: the baseline draws sprites only, so the
// frames compared hold sprites only. The main menu with its three emitters running is measured on its own.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchEngine.h"
#include "bench/GameScenes.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/render/DrawOrder.h"
#include "engine/render/software/Renderer.h"
#include "engine/render/software/SoftwareTarget.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/WebView.h"

namespace {

constexpr int kW = 960, kH = 640;

// The scene running, a second into it (intros under way), its images ready.
stage::Scene* runScene(const GameScene& scene) {
    stage::Director& d = stage::Engine::get().director();
    d.runWithScene(scene.make());
    for (int i = 0; i < 30; ++i) d.mainLoop();
    stage::Engine::get().textures().finishDecoding();
    return d.runningScene();
}

// Hides what the baseline does not draw; returns how many nodes that was.
int hideNonSprites(stage::Node& node) {
    int n = 0;
    if (dynamic_cast<stage::ParticleSystem*>(&node) || dynamic_cast<stage::ProgressTimer*>(&node) ||
        dynamic_cast<stage::WebView*>(&node)) {
        node.setVisible(false);
        return 1;
    }
    for (const auto& child : node.children()) n += hideNonSprites(*child);
    return n;
}

// The scene's sprites as SDL draws: each one's screen rectangle, angle, flip and tint worked out once.
class FairBlits {
public:
    FairBlits(stage::Scene& scene, SDL_Renderer* r) {
        // Design space to the target: exact fit, y up to y down.
        const stage::Affine screen{float(kW) / 960, 0, 0, -float(kH) / 640, 0, float(kH)};
        for (const stage::DrawItem& item : stage::drawOrder(scene)) {
            auto* s = dynamic_cast<stage::Sprite*>(item.node);
            if (!s || !s->texture() || !s->texture()->pixels() || item.opacity <= 0) continue;
            stage::Size cs = s->contentSize();
            if (cs.width <= 0 || cs.height <= 0) continue;
            stage::Affine m = screen * item.world;
            stage::Vec2 tl = m.apply({0, cs.height}), tr = m.apply({cs.width, cs.height}), bl = m.apply({0, 0});
            Blit b;
            b.texture = texture(*s->texture(), r);
            float w = std::hypot(tr.x - tl.x, tr.y - tl.y), h = std::hypot(bl.x - tl.x, bl.y - tl.y);
            b.rect = {(tr.x + bl.x) / 2 - w / 2, (tr.y + bl.y) / 2 - h / 2, w, h};
            b.angle = std::atan2(tr.y - tl.y, tr.x - tl.x) * 180 / std::numbers::pi;
            // A mirrored transform shows the picture upside down once its top edge is turned into place.
            bool mirrored = (tr.x - tl.x) * (bl.y - tl.y) - (tr.y - tl.y) * (bl.x - tl.x) < 0;
            b.flip = SDL_RendererFlip((s->flippedX() ? SDL_FLIP_HORIZONTAL : 0) | (mirrored ? SDL_FLIP_VERTICAL : 0));
            stage::Color c = s->color();
            float alpha = std::clamp(item.opacity * (c.a / 255.0f), 0.0f, 1.0f);
            b.tint = {c.r, c.g, c.b, static_cast<uint8_t>(std::lround(alpha * 255))};
            b.opaque = s->texture()->opaque() && b.tint.a == 255;
            blits_.push_back(b);
        }
    }
    ~FairBlits() {
        for (auto& [image, t] : textures_) SDL_DestroyTexture(t);
    }
    // Every sprite blended; with `copyOpaque`, opaque ones at full alpha copied instead.
    void draw(SDL_Renderer* r, bool copyOpaque) const {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (const Blit& b : blits_) {
            SDL_SetTextureBlendMode(b.texture, copyOpaque && b.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(b.texture, b.tint.r, b.tint.g, b.tint.b);
            SDL_SetTextureAlphaMod(b.texture, b.tint.a);
            SDL_RenderCopyExF(r, b.texture, nullptr, &b.rect, b.angle, nullptr, b.flip);
        }
        SDL_RenderFlush(r);
    }
    size_t size() const { return blits_.size(); }

private:
    struct Blit {
        SDL_Texture* texture = nullptr;
        SDL_FRect rect{};
        double angle = 0;
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        SDL_Color tint{};
        bool opaque = false;  // an opaque image at full alpha
    };
    // One device texture an image, as the engine keeps them.
    SDL_Texture* texture(const stage::Texture& image, SDL_Renderer* r) {
        auto it = textures_.find(&image);
        if (it != textures_.end()) return it->second;
        const stage::DecodedImage& px = *image.pixels();
        SDL_Surface* over = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(px.rgba.get()), px.width,
                                                               px.height, 32, px.width * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, over);
        SDL_FreeSurface(over);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return textures_[&image] = t;
    }
    std::vector<Blit> blits_;
    std::unordered_map<const stage::Texture*, SDL_Texture*> textures_;
};

// The share of pixels whose colours differ by more than a few steps between the two pictures: the check
// that both sides really draw the same frame.
double differingShare(SDL_Renderer* a, SDL_Renderer* b) {
    std::vector<uint8_t> pa(size_t(kW) * kH * 4), pb(pa.size());
    if (SDL_RenderReadPixels(a, nullptr, SDL_PIXELFORMAT_RGBA32, pa.data(), kW * 4) != 0 ||
        SDL_RenderReadPixels(b, nullptr, SDL_PIXELFORMAT_RGBA32, pb.data(), kW * 4) != 0)
        return 1;
    size_t differing = 0;
    for (size_t i = 0; i < pa.size(); i += 4) {
        int worst = 0;
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(pa[i + k]) - int(pb[i + k])));
        differing += worst > 8;
    }
    return double(differing) / double(size_t(kW) * kH);
}

void frameOverFairBlit(benchmark::State& state, const GameScene& scene) {
    using Clock = std::chrono::steady_clock;
    startBenchEngine();
    stage::Scene* running = runScene(scene);
    int hidden = hideNonSprites(*running);
    stage::SoftwareTarget frameTarget(kW, kH), blitTarget(kW, kH), copyTarget(kW, kH);
    stage::Renderer renderer(frameTarget.renderer());
    FairBlits blits(*running, blitTarget.renderer()), copying(*running, copyTarget.renderer());
    renderer.renderFrame();  // device textures made before timing, as the baseline's are
    Clock::duration frame{}, blit{}, copy{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        renderer.renderFrame();
        SDL_RenderFlush(frameTarget.renderer());  // SDL queues draws until asked to run them
        auto t1 = Clock::now();
        blits.draw(blitTarget.renderer(), false);
        auto t2 = Clock::now();
        copying.draw(copyTarget.renderer(), true);
        auto t3 = Clock::now();
        frame += t1 - t0;
        blit += t2 - t1;
        copy += t3 - t2;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = std::chrono::duration<double, std::micro>(frame).count() / n;
    state.counters["blit_us"] = std::chrono::duration<double, std::micro>(blit).count() / n;
    state.counters["ratio"] = blit.count() > 0 ? double(frame.count()) / double(blit.count()) : 0;
    state.counters["ratio_copying"] = copy.count() > 0 ? double(frame.count()) / double(copy.count()) : 0;
    state.counters["sprites"] = static_cast<double>(blits.size());
    state.counters["hidden"] = hidden;
    state.counters["differing"] = differingShare(frameTarget.renderer(), blitTarget.renderer());
    state.counters["differing_copying"] = differingShare(frameTarget.renderer(), copyTarget.renderer());
    // CAKE_BENCH_SHOTS=DIR writes both pictures, to look at what was compared.
    if (const char* dir = std::getenv("CAKE_BENCH_SHOTS")) {
        renderer.savePNG(std::string(dir) + "/" + scene.name + "-engine.png");
        stage::Image fair;
        fair.width = kW, fair.height = kH, fair.pixels.resize(size_t(kW) * kH);
        if (SDL_RenderReadPixels(blitTarget.renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, fair.pixels.data(),
                                 kW * 4) == 0)
            stage::writePNG(fair, std::string(dir) + "/" + scene.name + "-baseline.png");
    }
    stage::Engine::shutdown();
}

[[maybe_unused]] const bool registered = [] {
    for (const GameScene& s : kGameScenes)
        benchmark::RegisterBenchmark((std::string("BM_FrameOverFairBlit/") + s.name).c_str(),
                                     [&s](benchmark::State& st) { frameOverFairBlit(st, s); })
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

// The main menu as it plays, with its three emitters running for a second: the engine's frame alone.
void BM_MainMenuFrameWithParticles(benchmark::State& state) {
    startBenchEngine();
    stage::Scene* scene = runScene(kGameScenes[1]);
    for (const char* f : {"particles/playHeart.plist", "particles/stars.plist", "particles/shineStar.plist"}) {
        auto ps = stage::ParticleSystem::create(f);
        ps->setPosition(480, 320);
        scene->addChild(ps, 5);
    }
    for (int i = 0; i < 30; ++i) stage::Engine::get().director().mainLoop();
    stage::SoftwareTarget target(kW, kH);
    stage::Renderer renderer(target.renderer());
    for (auto _ : state) {
        renderer.renderFrame();
        SDL_RenderFlush(target.renderer());
    }
    state.counters["nodes"] = static_cast<double>(stage::drawOrder(*scene).size());
    stage::Engine::shutdown();
}
BENCHMARK(BM_MainMenuFrameWithParticles)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every scene of the game drawn by both renderers, software and GLES 2 (Mesa's llvmpipe, headless), at a few
// moments: the pictures must agree within a small tolerance, but for a tiny share of pixels at edges, where
// smooth sampling on the GPU and the software rasteriser differ. With CAKE_GPU_SHOTS=DIR each comparison is
// also written there as one PNG: software left, GPU right, and the difference (x4) below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench/GameScenes.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/render/software/Offscreen.h"
#include "engine/render/software/Renderer.h"
#include "engine/render/gles/GlesRenderer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "game/assets/RequiredAssets.h"
#include "game/screens/LevelUp.h"
#include "tests/support/EglPbuffer.h"
#include "tests/support/GameFixture.h"

using namespace stage;

namespace {

constexpr int kTolerance = 24;            // per channel
constexpr double kMostDiffering = 0.002;  // share of pixels allowed to differ

int channelDifference(Color a, Color b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Whether each channel of `c` lies within the range that `img` spans within `r` pixels of (x, y), give or
// take kTolerance. Smooth sampling blends neighbouring texels, so its value lies between what nearest
// sampling shows next to it; r is the size of a design point on screen.
bool withinNeighbours(Color c, const Image& img, int x, int y, int r) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            Color n = img.at(std::clamp(x + dx, 0, img.width - 1), std::clamp(y + dy, 0, img.height - 1));
            int v[3] = {n.r, n.g, n.b};
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
        }
    int v[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k)
        if (v[k] < lo[k] - kTolerance || v[k] > hi[k] + kTolerance) return false;
    return true;
}

struct Difference {
    double share = 0;   // GPU pixels off in place and outside the software picture's range around them
    double strict = 0;  // pixels off by more than kTolerance in place
    int worst = 0;      // the largest in-place channel difference
    Image picture;      // software | GPU over the amplified difference
};

// The edges of turned sprites (sampled nearest in software, smoothly on the GPU) are not a difference; a wrong
// colour, a missing or misplaced sprite, a wrong blend or flip is.
Difference compare(const Image& sw, const Image& gpu) {
    Difference d;
    if (!sw.valid() || !gpu.valid() || sw.width != gpu.width || sw.height != gpu.height) {
        d.share = d.strict = 1;
        return d;
    }
    int w = sw.width, h = sw.height;
    int r = std::max(1, static_cast<int>(std::ceil(std::max(w / 960.0, h / 640.0))));
    d.picture.width = 2 * w;
    d.picture.height = 2 * h;
    d.picture.pixels.assign(size_t(4) * w * h, Color{0, 0, 0, 255});
    auto put = [&](int px, int py, Color c) {
        c.a = 255;
        d.picture.pixels[size_t(py) * d.picture.width + px] = c;
    };
    auto amp = [](int v) { return static_cast<uint8_t>(std::min(255, v * 4)); };
    size_t off = 0, strict = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Color a = sw.at(x, y), b = gpu.at(x, y);
            int m = channelDifference(a, b);
            d.worst = std::max(d.worst, m);
            if (m > kTolerance) {
                ++strict;
                if (!withinNeighbours(b, sw, x, y, r)) ++off;
            }
            put(x, y, a);
            put(w + x, y, b);
            put(w / 2 + x, h + y,
                Color{amp(std::abs(a.r - b.r)), amp(std::abs(a.g - b.g)), amp(std::abs(a.b - b.b)), 255});
        }
    }
    d.share = double(off) / (double(w) * h);
    d.strict = double(strict) / (double(w) * h);
    return d;
}

class GpuFramesTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        for (const auto& dir : cake::assetSearchPaths()) Engine::get().files().addSearchPath(dir);
    }
    void TearDown() override {
        gpu_.reset();  // while its context is current
        gl_.reset();
        GameFixture::TearDown();
    }

    // A new engine and GL surface at w x h.
    void screen(int w, int h) {
        gpu_.reset();
        gl_.reset();
        stopEngine();
        startEngine("", w, h);
        for (const auto& dir : cake::assetSearchPaths()) Engine::get().files().addSearchPath(dir);
    }

    GlesRenderer& gpu() {
        if (!gpu_) {
            int w = 0, h = 0;
            screenPixelSize(w, h);
            gl_ = std::make_unique<testing_support::EglPbuffer>(w, h);
            EXPECT_TRUE(gl_->valid()) << gl_->error();
            gpu_ = std::make_unique<GlesRenderer>(w, h);
        }
        return *gpu_;
    }

    // The current frame drawn both ways.
    void expectSameFrame(const std::string& label) {
        SCOPED_TRACE(label);
        Renderer* sw = offscreenRenderer();
        ASSERT_TRUE(sw && sw->renderFrame());
        ASSERT_TRUE(gpu().valid());
        ASSERT_TRUE(gpu().renderFrame());
        Difference d = compare(sw->readPixels(), gpu().readPixels());
        if (const char* dir = std::getenv("CAKE_GPU_SHOTS"))
            writePNG(d.picture, std::string(dir) + "/" + label + ".png");
        EXPECT_LE(d.share, kMostDiffering) << "worst channel difference " << d.worst;
        // In place, edges included, the pictures still agree almost everywhere.
        EXPECT_LE(d.strict, 0.03);
        EXPECT_GT(gpu().lastFrame().quads, 0);
        EXPECT_EQ(gpu().lastFrame().quads, sw->lastFrame().quads);
        std::printf("%-22s differing %6.3f%%, in place %6.3f%%, worst %3d; %3d quads, %2d GPU draws\n", label.c_str(),
                    d.share * 100, d.strict * 100, d.worst, gpu().lastFrame().quads, gpu().lastFrame().drawCalls);
    }

    Director& director() { return Engine::get().director(); }
    void settle() {
        for (int i = 0; i < 300 && director().inTransition(); ++i) frames(1);
    }
    void untilFade(float progress) {
        for (int i = 0; i < 400 && !(director().inTransition() && director().fadeProgress() >= progress); ++i)
            frames(1);
        ASSERT_TRUE(director().inTransition());
    }

    std::unique_ptr<testing_support::EglPbuffer> gl_;
    std::unique_ptr<GlesRenderer> gpu_;
};

TEST_F(GpuFramesTest, LaunchLoadingFadeMainMenuAndExitDialog) {
    launch();
    frames(1);
    expectSameFrame("loading-start");
    seconds(3);
    expectSameFrame("loading");
    untilFade(0.25f);
    expectSameFrame("fade-out");
    untilFade(0.75f);
    expectSameFrame("fade-in");
    settle();
    seconds(1.5);
    expectSameFrame("main-menu");
    key(6);
    seconds(1);
    expectSameFrame("exit-dialog");
}

TEST_F(GpuFramesTest, MainMenuAtAPhonesSize) {
    screen(2400, 1080);
    launch();
    seconds(7.5);
    settle();
    seconds(1);
    expectSameFrame("main-menu-2400x1080");
}

TEST_F(GpuFramesTest, EveryActivityMidWayWithParticles) {
    observeStore();
    for (const GameScene& c : kGameScenes) {
        // The loading screen and the main menu are drawn above, reached by the launch.
        if (c.make == &cake::Splash::createScene || c.make == &cake::MainMenu::createScene) continue;
        if (!director().runningScene()) director().runWithScene(c.make());
        else director().replaceScene(c.make());
        settle();
        seconds(2);
        burstEmitters(*director().runningScene());
        seconds(0.4);
        expectSameFrame(c.name);
    }

    // The reward popup over the last activity: its star burst is the game's additive emitter.
    auto popup = cake::LevelUp::createLevelUp(nullptr, nullptr, 1);
    ASSERT_NE(popup, nullptr);
    director().runningScene()->addChild(popup, 100);
    popup->showLevel();
    seconds(1);
    burstEmitters(*popup);
    seconds(0.3);
    expectSameFrame("level-up-popup");
}

}  // namespace

// The GPU renderer on Mesa's headless GLES 2 (llvmpipe): the context check, the atlas's life cycle, uploads
// and draw calls. Pictures of the game's scenes are compared with the software renderer in tests/game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/backends/jni/JniPlatform.h"
#include "engine/backends/sdl/SdlWindow.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/TextureCache.h"
#include "engine/render/software/Offscreen.h"
#include "engine/render/software/Renderer.h"
#include "engine/render/gles/SurfaceRenderer.h"
#include "engine/render/gles/GlesContext.h"
#include "engine/render/gles/GlesRenderer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/services/ScreenCapture.h"
#include "tests/support/DrawingFixture.h"
#include "tests/support/EglPbuffer.h"
#include "tests/support/EnvGuard.h"

using namespace stage;

namespace {

constexpr Color kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

bool near(Color a, Color b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class GlesRendererTest : public testing_support::DrawingFixture {
protected:
    void SetUp() override {
        startEngine(assets_.path(), 480, 320);
        ASSERT_TRUE(gl_.valid()) << gl_.error();
        gl_.makeCurrent();
    }
    void TearDown() override {
        gpu_.reset();  // with its context still current
        EngineFixture::TearDown();
    }

    GlesRenderer& gpu() {
        if (!gpu_) gpu_ = std::make_unique<GlesRenderer>(480, 320);
        return *gpu_;
    }
    Color pixelAt(float x, float y) {
        EXPECT_TRUE(gpu().renderFrame());
        Vec2 v = Engine::get().director().convertToUI({x, y});
        return gpu().readPixels().at(int(v.x), int(v.y));
    }

    testing_support::EglPbuffer gl_{480, 320};
    std::unique_ptr<GlesRenderer> gpu_;
};

// A host that made no context current gets software frames; with one current, the GPU draws.
TEST_F(GlesRendererTest, TheContextCheckChoosesTheRenderer) {
    image("red.png", 40, 40, kRed);
    show({sprite("red.png", {480, 320})});  // the middle of the 480 x 320 surface

    gl_.release();
    EXPECT_FALSE(glesContextCurrent());
    EXPECT_FALSE(GlesRenderer(480, 320).valid());
    SurfaceRenderer surface([]() -> FrameRenderer* { return offscreenRenderer(); });
    surface.surfaceChanged(480, 320);
    EXPECT_FALSE(surface.usesGpu());
    ASSERT_TRUE(surface.draw());
    EXPECT_STREQ(surface.current()->name(), "software");
    std::vector<uint32_t> argb(480 * 320);
    ASSERT_TRUE(surface.readARGB(argb.data(), argb.size()));
    EXPECT_EQ(argb[160 * 480 + 240], 0xFFFF0000u);

    gl_.makeCurrent();
    EXPECT_TRUE(glesContextCurrent());
    surface.surfaceChanged(480, 320);
    ASSERT_TRUE(surface.usesGpu());
    ASSERT_TRUE(surface.draw());
    EXPECT_STREQ(surface.current()->name(), "gles2");
    std::fill(argb.begin(), argb.end(), 0);
    ASSERT_TRUE(surface.readARGB(argb.data(), argb.size()));
    EXPECT_EQ(argb[160 * 480 + 240], 0xFFFF0000u);  // the middle, read from the top
    EXPECT_EQ(argb[5 * 480 + 5], 0xFF000000u);
    EXPECT_FALSE(surface.readARGB(argb.data(), argb.size() - 1));  // too small an array

    // The context goes away before the next surface: back to software, nothing drawn through a dead context.
    gl_.release();
    surface.surfaceChanged(480, 320);
    EXPECT_FALSE(surface.usesGpu());
    EXPECT_TRUE(surface.draw());
}

// The phone's library has no software renderer: without the host's context nothing draws, and with it the
// frame, readPixels and photos all come from the GPU.
TEST_F(GlesRendererTest, WithoutSoftwareOnlyTheHostsContextDraws) {
    image("red.png", 40, 40, kRed);
    show({sprite("red.png", {480, 320})});
    std::vector<uint32_t> argb(480 * 320);

    gl_.release();
    SurfaceRenderer surface(nullptr);
    surface.surfaceChanged(480, 320);
    EXPECT_FALSE(surface.draw());
    EXPECT_EQ(surface.current(), nullptr);
    EXPECT_EQ(surface.pictures(), nullptr);
    EXPECT_FALSE(surface.readARGB(argb.data(), argb.size()));

    gl_.makeCurrent();
    surface.surfaceChanged(480, 320);
    ASSERT_TRUE(surface.draw());
    ASSERT_NE(surface.pictures(), nullptr);
    EXPECT_STREQ(surface.pictures()->name(), "gles2");
    ASSERT_TRUE(surface.readARGB(argb.data(), argb.size()));
    EXPECT_EQ(argb[160 * 480 + 240], 0xFFFF0000u);
    EXPECT_EQ(argb[5 * 480 + 5], 0xFF000000u);
}

TEST_F(GlesRendererTest, APhotoUnderThePhonesPlatformIsTheGpusFrame) {
    stopEngine();
    startEngine(assets_.path(), 480, 320, std::make_unique<JniPlatform>(Size(480, 320), nullptr, nullptr));
    image("red.png", 40, 40, kRed);
    show({sprite("red.png", {480, 320})});
    setCaptureWriting(CaptureWriting::InFrame);
    bool written = false;
    captureScreen([&](bool ok, const std::string&) { written = ok; }, "photo.png");
    frames(2);
    setCaptureWriting(CaptureWriting::Automatic);
    ASSERT_TRUE(written);
    std::ifstream in(Engine::get().files().writablePath() + "photo.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DecodedImage photo;
    std::string error;
    ASSERT_TRUE(decodePng(bytes, photo, error)) << error;
    ASSERT_EQ(photo.width, 480);
    auto at = [&](int x, int y) { return photo.rgba.get() + (size_t(y) * 480 + size_t(x)) * 4; };
    EXPECT_EQ(std::vector<uint8_t>(at(240, 160), at(240, 160) + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(at(5, 5), at(5, 5) + 3), (std::vector<uint8_t>{0, 0, 0}));
}

// The same picture released and replaced must never be drawn from its old place in the atlas.
TEST_F(GlesRendererTest, ReleasedImagesGiveBackTheirPlaceAndAreNeverDrawnStale) {
    image("pic.png", 20, 20, kRed);
    Scene* scene = show({sprite("pic.png", {100, 100})});
    EXPECT_TRUE(near(pixelAt(100, 100), kRed));
    EXPECT_EQ(gpu().cachedTextures(), 2u);  // the picture and the particle disc, uploaded with the scene
    for (int i = 0; i < 4; ++i) {           // several tries, so that a freed address has a chance to be reused
        scene->removeAllChildren();
        Engine::get().textures().removeUnusedTextures();
        image("pic.png", 20, 20, i % 2 ? kRed : kBlue);
        scene->addChild(sprite("pic.png", {100, 100}));
        EXPECT_TRUE(near(pixelAt(100, 100), i % 2 ? kRed : kBlue)) << i;
        EXPECT_EQ(gpu().cachedTextures(), 2u) << i;
    }
    scene->removeAllChildren();
    Engine::get().textures().removeUnusedTextures();
    EXPECT_TRUE(near(pixelAt(100, 100), kBlack));
    EXPECT_EQ(gpu().cachedTextures(), 1u);  // only the disc, which the renderer holds itself
    EXPECT_EQ(gpu().atlasPages(), 1);       // places given back on the page, which stays for the next pictures
}

// Pictures go up once; a steady frame uploads nothing; sprites of many images are one draw.
TEST_F(GlesRendererTest, UploadsOnceAndBatchesAcrossImages) {
    std::vector<std::shared_ptr<Node>> nodes;
    for (int i = 0; i < 12; ++i) {
        std::string name = "s" + std::to_string(i) + ".png";
        image(name, 16 + i, 16, i % 2 ? kRed : kBlue);
        nodes.push_back(sprite(name, {40.0f + 30 * i, 100}));
    }
    show(nodes);
    ASSERT_TRUE(gpu().renderFrame());
    EXPECT_EQ(gpu().lastFrame().textureUploads, 15);  // the page, its white texel, the disc and twelve images
    EXPECT_EQ(gpu().lastFrame().drawCalls, 1);
    EXPECT_EQ(gpu().lastFrame().quads, 12);
    ASSERT_TRUE(gpu().renderFrame());
    EXPECT_EQ(gpu().lastFrame().textureUploads, 0);
    Image img = gpu().readPixels();
    for (int i = 0; i < 12; ++i) {
        Vec2 v = Engine::get().director().convertToUI({40.0f + 30 * i, 100});
        EXPECT_TRUE(near(img.at(int(v.x), int(v.y)), i % 2 ? kRed : kBlue)) << i;
    }
}

// A scene fading in has its pictures uploaded in the frame the fade starts, hidden ones too, and none later.
TEST_F(GlesRendererTest, AnIncomingSceneUploadsWhenItArrives) {
    image("red.png", 20, 20, kRed);
    image("blue.png", 20, 20, kBlue);
    image("later.png", 20, 20, kRed);
    show({sprite("red.png", {100, 100})});
    ASSERT_TRUE(gpu().renderFrame());
    auto next = Scene::create();
    next->addChild(sprite("blue.png", {100, 100}));
    auto hidden = sprite("later.png", {200, 100});
    hidden->setVisible(false);
    next->addChild(hidden);
    Engine::get().director().replaceScene(next, 0.5);
    frames(1);
    ASSERT_TRUE(gpu().renderFrame());
    EXPECT_EQ(gpu().lastFrame().textureUploads, 2);
    std::vector<int> later;
    while (Engine::get().director().inTransition()) {
        frames(1);
        ASSERT_TRUE(gpu().renderFrame());
        later.push_back(gpu().lastFrame().textureUploads);
    }
    hidden->setVisible(true);
    ASSERT_TRUE(gpu().renderFrame());
    later.push_back(gpu().lastFrame().textureUploads);
    EXPECT_EQ(later, std::vector<int>(later.size(), 0));
    EXPECT_EQ(gpu().lastFrame().drawCalls, 1);
    EXPECT_TRUE(near(pixelAt(100, 100), kBlue));
    EXPECT_TRUE(near(pixelAt(200, 100), kRed));
}

// A scene whose pictures would straddle two pages gets them on one (shared ones copied over): one draw.
TEST_F(GlesRendererTest, AScenesPicturesGatherOnOnePage) {
    // Four of these fill a 2048 x 2048 page.
    for (const char* name : {"a.png", "b.png", "d.png", "e.png"}) image(name, 1000, 1000, kBlue);
    image("c.png", 1000, 1000, kRed);  // the one that moves: copied from page to page on the device
    auto small = [](const char* name, float x) {
        auto s = sprite(name, {x, 100});
        s->setScale(0.02f);
        return s;
    };
    show({small("a.png", 100), small("b.png", 200), small("c.png", 300)});
    ASSERT_TRUE(gpu().renderFrame());
    EXPECT_EQ(gpu().lastFrame().drawCalls, 1);
    auto next = Scene::create();
    for (auto& [name, x] : std::vector<std::pair<const char*, float>>{{"c.png", 100}, {"d.png", 200}, {"e.png", 300}})
        next->addChild(small(name, x));
    Engine::get().director().replaceScene(next, 0.5);
    while (Engine::get().director().inTransition()) {
        frames(1);
        ASSERT_TRUE(gpu().renderFrame());
    }
    // The outgoing scene's pictures went with it when the fade ended, and their page back to the device.
    EXPECT_EQ(gpu().atlasPages(), 1);
    EXPECT_EQ(Engine::get().textures().size(), 3u);
    EXPECT_EQ(gpu().lastFrame().drawCalls, 1);
    EXPECT_TRUE(near(pixelAt(100, 100), kRed));
    for (float x : {200.0f, 300.0f}) EXPECT_TRUE(near(pixelAt(x, 100), kBlue)) << x;
}

// Once on the GPU a picture keeps no CPU copy; a shot (the software renderer) still shows it, from the file.
TEST_F(GlesRendererTest, UploadedPicturesLeaveNoCpuCopyAndShotsStillShowThem) {
    image("red.png", 40, 40, kRed);
    image("blue.png", 30, 30, kBlue);
    show({sprite("red.png", {100, 100}), sprite("blue.png", {300, 100})});
    ASSERT_TRUE(gpu().renderFrame());
    auto red = Engine::get().textures().addImage("red.png"), blue = Engine::get().textures().addImage("blue.png");
    EXPECT_FALSE(red->holdsPixels());
    EXPECT_FALSE(blue->holdsPixels());
    EXPECT_TRUE(near(pixelAt(100, 100), kRed));
    Renderer* shots = offscreenRenderer();
    ASSERT_NE(shots, nullptr);
    ASSERT_TRUE(shots->renderFrame());
    const Image shot = shots->readPixels();
    for (auto [x, want] : {std::pair{100.0f, kRed}, {300.0f, kBlue}}) {
        Vec2 v = Engine::get().director().convertToUI({x, 100});
        EXPECT_TRUE(near(shot.at(int(v.x), int(v.y)), want)) << x;
    }
    EXPECT_FALSE(red->holdsPixels());  // the software renderer's texture has them now
}

// The desktop window draws through GLES 2 where SDL gives it a context (here SDL's offscreen driver on Mesa's
// EGL), and through SDL's renderer when CAKE_RENDERER=software asks for it; both show the same frame.
class GlesWindowTest : public testing_support::DrawingFixture {
protected:
    void SetUp() override { startEngine(assets_.path(), 480, 320); }
    // Keeps Mesa's driver loaded when SDL terminates its own display on closing the window, so that what the
    // driver holds for the process stays reachable (else the leak checker reports it, without a trace).
    testing_support::EglPbuffer keepDriver_{16, 16};
};

TEST_F(GlesWindowTest, TheWindowDrawsOnTheGpuUnlessSoftwareIsAskedFor) {
    image("red.png", 40, 40, kRed);
    show({sprite("red.png", {480, 320})});

    testsupport::EnvGuard env;
    env.set("SDL_VIDEODRIVER", "offscreen");
    struct Case {
        const char* choice;
        const char* renderer;
    } cases[] = {{nullptr, "gles2"}, {"software", "software"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        env.set("CAKE_RENDERER", c.choice);
        SdlWindow w;
        ASSERT_TRUE(w.open(480, 320, "test"));
        ASSERT_NE(w.frameRenderer(), nullptr);
        EXPECT_STREQ(w.frameRenderer()->name(), c.renderer);
        w.present();
        EXPECT_EQ(w.frameRenderer()->lastFrame().quads, 1);
        if (std::string(c.renderer) == "gles2") {
            // An offscreen window is a pbuffer, which keeps the frame after the swap: the red sprite in the
            // middle, black in the corner.
            Image img = w.frameRenderer()->readPixels();
            ASSERT_TRUE(img.valid());
            EXPECT_TRUE(near(img.at(240, 160), kRed));
            EXPECT_TRUE(near(img.at(5, 5), kBlack));
        }
        w.close();
    }
}

}  // namespace

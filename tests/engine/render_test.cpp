/*
 * Draws small scenes with the software renderer and checks single pixels of the result, then
 * checks how SDL input, windows and opened links behave. The drawing tests write pictures into a
 * temporary asset folder, build a scene from them, draw it and compare the colour under chosen
 * design points with a worked-out one. Drawing a picture does not move time on, so tests of
 * particles, fades and captures run engine frames first. The input tests pass hand-made SDL events
 * to the translator and compare the log its listeners keep. The window tests set environment
 * variables before opening anything, because those decide whether there is a display.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <chrono>
#include <thread>
#include <sstream>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/sdl/SdlInput.h"
#include "engine/backends/sdl/SdlPlatform.h"
#include "engine/backends/sdl/SdlWindow.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/TextureCache.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/software/Offscreen.h"
#include "engine/render/software/Renderer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/WebView.h"
#include "engine/services/ScreenCapture.h"
#include "tests/support/DrawingFixture.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/Files.h"
#include "tests/support/TempAssets.h"

using namespace stage;

namespace {

constexpr Color kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

std::string str(Color c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Colour channels within `tol` of each other (blending rounds differently from our arithmetic).
::testing::AssertionResult near(Color got, Color want, int tol = 3) {
    // Alpha is left out of the comparison, so the alpha in a wanted colour has no effect. The
    // differences are taken as int, so a channel below the wanted one gives a negative number
    // instead of wrapping round.
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << str(got) << ", want " << str(want);
}

// Images written into the test's own asset folder, and frames drawn by the software renderer.
class RenderTest : public testing_support::DrawingFixture {
protected:
    // The temporary folder is the asset root, so a picture a test writes there is loaded by its
    // bare name.
    void SetUp() override { startEngine(assets_.path()); }

    // Starts the engine again with another surface size. Call it before building a scene, since
    // whatever belonged to the old engine is gone; the files in assets_ stay.
    void screen(int w, int h) {
        stopEngine();
        startEngine(assets_.path(), w, h);
    }

    // Draws the current scene and reads it back without ticking the engine, so actions, particles
    // and transitions stand still however often it is called.
    Image frame() {
        Renderer* r = offscreenRenderer();
        EXPECT_TRUE(r && r->renderFrame());
        return r ? r->readPixels() : Image{};
    }

    // The screen pixel under a design point.
    static Color at(const Image& img, float x, float y) {
        // Design points count y from the bottom and image rows count from the top; the conversion
        // turns y over and applies the screen's scale. The cast then picks the pixel that contains
        // the point.
        Vec2 v = Engine::get().director().convertToUI({x, y});
        return img.at(static_cast<int>(v.x), static_cast<int>(v.y));
    }
};

// A 40 x 20 red sprite centred at design (100, 200) covers design x 80..120, y 190..210 on every screen.
TEST_F(RenderTest, ExactFitPlacesASpriteOnTheScreensPixels) {
    struct Case {
        int w, h;
    } cases[] = {{960, 640}, {1920, 1080}};
    // The engine is restarted for each size, so the picture and the scene have to be made again
    // inside the loop.
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        screen(c.w, c.h);
        image("red.png", 40, 20, kRed);
        show({sprite("red.png", {100, 200})});
        Image img = frame();
        ASSERT_EQ(img.width, c.w);
        ASSERT_EQ(img.height, c.h);
        float sx = c.w / 960.0f, sy = c.h / 640.0f;
        // On 1920 x 1080 the scales are 2 and 1.6875, so the sprite covers x 160 to 240 and y from
        // 1080 - 354.375, cut to 725, down to 759. The second screen matters because its two
        // scales differ.
        int left = int(80 * sx), right = int(120 * sx), top = int(c.h - 210 * sy), bottom = int(c.h - 190 * sy);
        // The right and bottom edges are exclusive: with right = 240 the last covered column is
        // 239. The probes stay a pixel clear of each edge, so rounding at the border cannot decide
        // the test.
        for (auto [x, y] : {std::pair{left + 1, top + 1},
                            {right - 2, top + 1},
                            {left + 1, bottom - 2},
                            {right - 2, bottom - 2},
                            {(left + right) / 2, (top + bottom) / 2}})
            EXPECT_TRUE(near(img.at(x, y), kRed)) << "inside at " << x << "," << y;
        for (auto [x, y] : {std::pair{left - 2, (top + bottom) / 2},
                            {right + 1, (top + bottom) / 2},
                            {(left + right) / 2, top - 2},
                            {(left + right) / 2, bottom + 1}})
            EXPECT_TRUE(near(img.at(x, y), kBlack)) << "outside at " << x << "," << y;
    }
}

// Position, anchor, scale, rotation (clockwise), flip and the parent chain, on a red|blue 40 x 20 sprite.
TEST_F(RenderTest, SpritesDrawWithTheirFullTransform) {
    // The left half is red and the right half blue, which makes a mirrored or turned sprite tell
    // itself apart from a plain one.
    image("rb.png", 40, 20, kRed, kBlue);
    struct Probe {
        Vec2 design;
        Color want;
    };
    struct Case {
        const char* name;
        std::function<void(Sprite&, Node& parent)> setup;
        // Unchanged, the sprite covers x 460 to 500 and y 310 to 330, with the colours meeting at
        // x = 480. Most cases add a black probe just outside their own rectangle, which catches a
        // wrong size as well as a wrong place.
        std::vector<Probe> probes;
    } cases[] = {
        {"plain", [](Sprite&, Node&) {}, {{{465, 320}, kRed}, {{495, 320}, kBlue}, {{480, 333}, kBlack}}},
        {"flipped", [](Sprite& s, Node&) { s.setFlippedX(true); }, {{{465, 320}, kBlue}, {{495, 320}, kRed}}},
        {"rotated 90",
         [](Sprite& s, Node&) { s.setRotation(90); },
         {{{480, 335}, kRed}, {{480, 305}, kBlue}, {{495, 320}, kBlack}}},
        {"scaled 2 x 0.5",
         [](Sprite& s, Node&) { s.setScale(2, 0.5f); },
         {{{445, 320}, kRed}, {{515, 320}, kBlue}, {{480, 327}, kBlack}}},
        {"anchor bottom left",
         [](Sprite& s, Node&) {
             // The position now names the bottom left corner, so the sprite covers x 480 to 520
             // and y 320 to 340.
             s.setAnchorPoint({0, 0});
         },
         {{{485, 325}, kRed}, {{515, 335}, kBlue}, {{475, 325}, kBlack}}},
        {"parent moved and scaled",
         [](Sprite&, Node& p) { p.setPosition(-480, -320), p.setScale(2); },
         {{{450, 320}, kRed}, {{510, 320}, kBlue}, {{480, 345}, kBlack}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = Node::make();
        auto s = sprite("rb.png", {480, 320});
        parent->addChild(s);
        c.setup(*s, *parent);
        show({parent});
        Image img = frame();
        for (auto& p : c.probes)
            EXPECT_TRUE(near(at(img, p.design.x, p.design.y), p.want)) << p.design.x << "," << p.design.y;
    }
}

TEST_F(RenderTest, OpacityCascadesAndInvisibleNodesHideTheirSubtree) {
    image("white.png", 20, 20, kWhite);
    auto dim = Node::make();
    dim->setOpacity(128);
    auto half = sprite("white.png", {100, 100});
    half->setOpacity(128);
    dim->addChild(half);
    auto tinted = sprite("white.png", {200, 100});
    // The tint multiplies the picture's colour, so white comes out as the tint itself.
    tinted->setColor({0, 255, 0, 255});
    auto hidden = Node::make();
    hidden->setVisible(false);
    // The child is itself visible; only its parent's flag can keep it from being drawn.
    hidden->addChild(sprite("white.png", {300, 100}));
    show({dim, tinted, hidden});
    Image img = frame();
    EXPECT_TRUE(near(at(img, 100, 100), {64, 64, 64, 255}));  // 0.5 x 0.5 of white over black
    EXPECT_TRUE(near(at(img, 200, 100), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(img, 300, 100), kBlack));
}

// Opaque pictures are copied, and a full-screen one stands in for clearing the frame: translucent pixels,
// faded sprites and whatever a moved background no longer covers must still show what lies under them.
TEST_F(RenderTest, OpaquePicturesCoverOnlyWhatTheyShouldCover) {
    image("bg.png", 960, 640, kBlue);
    image("halfclear.png", 20, 20, {0, 0, 0, 0}, kWhite);
    image("white.png", 20, 20, kWhite);
    auto bg = sprite("bg.png", {480, 320});
    auto faded = sprite("white.png", {300, 100});
    faded->setOpacity(128);
    show({bg, sprite("halfclear.png", {100, 100}), faded});
    Image img = frame();
    EXPECT_TRUE(near(at(img, 95, 100), kBlue));  // the clear half of the small picture
    EXPECT_TRUE(near(at(img, 105, 100), kWhite));
    // Half of white over blue: red and green rise from 0 to about 128, and blue is already full.
    EXPECT_TRUE(near(at(img, 300, 100), {128, 128, 255, 255}));
    // Moved half off the screen, the background leaves black behind, not the last frame.
    bg->setPosition(480 + 480, 320);
    // Centred at x = 960, the background covers x 480 and up. The point at 200 is bare and must
    // have been cleared, while 700 is still covered.
    img = frame();
    EXPECT_TRUE(near(at(img, 200, 320), kBlack));
    EXPECT_TRUE(near(at(img, 700, 320), kBlue));
    // Faded, it lets the black through.
    bg->setPosition(480, 320);
    // The same node that covered the whole frame is now translucent, so whether a picture can
    // replace the clearing has to be judged anew from its current state.
    bg->setOpacity(128);
    img = frame();
    EXPECT_TRUE(near(at(img, 700, 320), {0, 0, 128, 255}));
}

TEST_F(RenderTest, DrawOrderFollowsLocalThenGlobalZ) {
    image("red.png", 20, 20, kRed);
    image("blue.png", 20, 20, kBlue);
    // Local z: higher on top; equal z: the later child on top.
    auto byZ = Node::make();
    // Red is added first but has the higher z, so going by the order of adding alone would leave
    // blue on top.
    byZ->addChild(sprite("red.png", {100, 100}), 1);
    byZ->addChild(sprite("blue.png", {100, 100}), 0);
    byZ->addChild(sprite("red.png", {200, 100}), 0);
    byZ->addChild(sprite("blue.png", {200, 100}), 0);
    // A child below zero goes under its parent, one above over it.
    auto under = sprite("blue.png", {300, 100});
    // A child's position counts from its parent's bottom left corner. With both pictures 20 x 20,
    // (10, 10) lays the child exactly over the parent, and only the order decides which colour
    // shows.
    under->addChild(sprite("red.png", {10, 10}), -1);
    auto over = sprite("blue.png", {400, 100});
    over->addChild(sprite("red.png", {10, 10}), 1);
    // Global z beats tree order: the first branch's sprite paints over the later sibling.
    auto early = sprite("red.png", {500, 100});
    early->setGlobalZOrder(1);
    auto late = sprite("blue.png", {500, 100});
    show({byZ, under, over, early, late});
    Image img = frame();
    EXPECT_TRUE(near(at(img, 100, 100), kRed));
    EXPECT_TRUE(near(at(img, 200, 100), kBlue));
    EXPECT_TRUE(near(at(img, 300, 100), kBlue));
    EXPECT_TRUE(near(at(img, 400, 100), kRed));
    EXPECT_TRUE(near(at(img, 500, 100), kRed));
}

TEST_F(RenderTest, ProgressBarShowsItsPercentageFromTheLeft) {
    image("bar.png", 100, 20, kWhite);
    auto bar = ProgressTimer::create(Sprite::create("bar.png"));
    bar->setType(ProgressTimer::Type::Bar);
    // Midpoint x = 0 pins the left edge, and the change rate of 1 across and 0 up lets only the
    // width follow the percentage.
    bar->setMidpoint({0, 0.5f});
    bar->setBarChangeRate({1, 0});
    bar->setPosition(480, 320);  // design x 430..530
    show({bar});
    struct Case {
        // The edge is 430 + percent: the bar is 100 wide and starts at 430. The probes sit 2 to
        // either side of it, and at 100 percent the right one falls beyond the bar itself.
        float percent, edge;
    } cases[] = {{50, 480}, {25, 455}, {100, 530}};
    for (auto c : cases) {
        SCOPED_TRACE(c.percent);
        bar->setPercentage(c.percent);
        Image img = frame();
        EXPECT_TRUE(near(at(img, 432, 320), kWhite));
        EXPECT_TRUE(near(at(img, c.edge - 2, 315), kWhite));
        EXPECT_TRUE(near(at(img, c.edge + 2, 325), kBlack));
    }
    // Nothing at all may remain at 0, not even a sliver at the pinned edge.
    bar->setPercentage(0);
    EXPECT_TRUE(near(at(frame(), 432, 320), kBlack));
}

// One long-lived particle that stays where it was born, with the given colour and size.
std::string particleFile(const std::string& texture, float size) {
    // A limit of one particle with a high emission rate gives exactly one, born almost at once.
    // Speed 0 keeps it in place, and equal start and finish colours make the moment of drawing
    // irrelevant. An empty texture name asks for the disc that is drawn without a picture.
    return R"(<plist version="1.0"><dict>
        <key>maxParticles</key><integer>1</integer>
        <key>emissionRate</key><real>100</real>
        <key>particleLifespan</key><real>100</real>
        <key>speed</key><real>0</real>
        <key>startParticleSize</key><real>)" +
           std::to_string(size) + R"(</real>
        <key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0</real>
        <key>startColorBlue</key><real>0</real><key>startColorAlpha</key><real>1</real>
        <key>finishColorRed</key><real>1</real><key>finishColorGreen</key><real>0</real>
        <key>finishColorBlue</key><real>0</real><key>finishColorAlpha</key><real>1</real>
        <key>textureFileName</key><string>)" +
           texture + R"(</string>
    </dict></plist>)";
}

TEST_F(RenderTest, ParticlesDrawInTheirParentsSpaceWithColourAndSize) {
    image("spark.png", 8, 8, kWhite);
    assets_.write("square.plist", particleFile("spark.png", 40));
    assets_.write("disc.plist", particleFile("", 40));
    // The emitters' parent is moved: particles are laid out in that parent's space.
    auto parent = Node::make();
    parent->setPosition(100, 0);
    auto square = ParticleSystem::create("square.plist");
    square->setPosition(200, 300);
    auto disc = ParticleSystem::create("disc.plist");
    disc->setPosition(500, 300);
    parent->addChild(square);
    parent->addChild(disc);
    show({parent});
    // Particles are born only as the engine ticks; drawing straight away would find none.
    frames(2);
    ASSERT_EQ(square->sim()->particles().size(), 1u);
    Image img = frame();
    // The textured particle is a 40 x 40 square, tinted red, at world (300, 300).
    EXPECT_TRUE(near(at(img, 300, 300), kRed));
    // The square covers 280 to 320 both ways, so this point lies just inside its top left corner.
    // It is red only if the 8 x 8 picture was stretched to the particle's size.
    EXPECT_TRUE(near(at(img, 282, 318), kRed));
    EXPECT_TRUE(near(at(img, 323, 300), kBlack));
    // Without a texture a soft disc: full colour in the middle, nothing in the corners of its square.
    EXPECT_TRUE(near(at(img, 600, 300), kRed));
    // The point is 18 off the centre both ways, about 25.5 in a straight line, which is outside a
    // disc of radius 20 but inside its square.
    EXPECT_TRUE(near(at(img, 582, 318), kBlack));
}

TEST_F(RenderTest, ShotIsAPngOfTheScreensSize) {
    // Half the design size on each axis, so the sprite at design (480, 320) is looked for at pixel
    // (240, 160) further down.
    screen(480, 320);
    image("red.png", 20, 20, kRed);
    show({sprite("red.png", {480, 320})});
    std::string path = dataDir_ + "/shot.png";
    ASSERT_TRUE(writeScreenshot(path));
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    // RGBA32 stores the bytes in the order r, g, b, a on any machine, which is the order Color is
    // read in below. The conversion makes a new surface, so the loaded one is freed right away.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    EXPECT_EQ(s->w, 480);
    EXPECT_EQ(s->h, 320);
    auto px = [&](int x, int y) {
        // Rows are stepped by pitch, which is in bytes and may include padding; only within a row
        // is the index in pixels.
        return reinterpret_cast<Color*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
    };
    EXPECT_TRUE(near(px(240, 160), kRed));
    EXPECT_TRUE(near(px(10, 10), kBlack));
    SDL_FreeSurface(s);

    // A folder that does not exist: a clear failure and nothing left behind.
    EXPECT_FALSE(writeScreenshot(dataDir_ + "/missing/shot.png"));
    EXPECT_FALSE(std::filesystem::exists(dataDir_ + "/missing"));
}

TEST_F(RenderTest, MissingOrBrokenImagesDrawNothing) {
    assets_.write("broken.png", "not a png at all");
    image("red.png", 20, 20, kRed);
    auto missing = sprite("missing.png", {100, 100});
    missing->setContentSize({50, 50});  // a size from a scene file, but no picture
    auto broken = sprite("broken.png", {200, 100});
    auto bar = ProgressTimer::create(Sprite::create("missing.png"));
    bar->setType(ProgressTimer::Type::Bar);
    bar->setPercentage(100);
    bar->setContentSize({50, 50});
    bar->setPosition(300, 100);
    // The good sprite comes last to show that the failures before it do not stop the rest of the
    // frame.
    show({missing, broken, bar, sprite("red.png", {400, 100})});
    Image img = frame();
    for (float x : {100.0f, 200.0f, 300.0f}) EXPECT_TRUE(near(at(img, x, 100), kBlack)) << x;
    EXPECT_TRUE(near(at(img, 400, 100), kRed));
}

// A picture released and replaced must never be drawn from a stale texture of the old one.
TEST_F(RenderTest, ReplacedImagesAreNotDrawnFromStaleTextures) {
    image("pic.png", 20, 20, kRed);
    Scene* scene = show({sprite("pic.png", {100, 100})});
    EXPECT_TRUE(near(at(frame(), 100, 100), kRed));
    scene->removeAllChildren();
    // The cache can keep a picture after its last sprite is gone. Without this call the new sprite
    // could be given the red picture again, since the file name is the same.
    Engine::get().textures().removeUnusedTextures();
    image("pic.png", 20, 20, kBlue);
    for (int i = 0; i < 4; ++i) {  // several tries, so that a freed address has a chance to be reused
        scene->removeAllChildren();
        scene->addChild(sprite("pic.png", {100, 100}));
        EXPECT_TRUE(near(at(frame(), 100, 100), kBlue)) << i;
    }
    // Only the blue picture may still have a texture in the renderer; the red one's has to go with
    // its picture.
    EXPECT_LE(offscreenRenderer()->cachedTextures(), 1u);
}

TEST_F(RenderTest, FadeShowsTheOutgoingSceneThenBlackThenTheIncoming) {
    image("red.png", 8, 8, kRed);
    image("blue.png", 8, 8, kBlue);
    auto full = [&](const char* name) {
        auto scene = Scene::create();
        auto s = sprite(name, {480, 320});
        // 8 x 120 = 960 and 8 x 80 = 640, so the small picture fills the design area.
        s->setScale(120, 80);
        scene->addChild(s);
        return scene;
    };
    Director& d = Engine::get().director();
    d.runWithScene(full("red.png"));
    frames(1);
    d.replaceScene(full("blue.png"), 0.4);
    frames(1);  // the frame that starts the fade counts no time
    struct Step {
        int frames;
        // At 30 frames a second the 0.4 second fade lasts 12 frames: 6 down to black and 6 up. The
        // stops fall after 0, 3, 6 and 9 frames, then at 13, one past the end, where the new scene
        // stands alone.
        Color want;
    } steps[] = {{0, kRed}, {3, {128, 0, 0, 255}}, {3, kBlack}, {3, {0, 0, 128, 255}}, {4, kBlue}};
    for (auto s : steps) {
        frames(s.frames);
        EXPECT_TRUE(near(at(frame(), 480, 320), s.want, 4)) << "after " << s.frames << " more frames";
    }
    EXPECT_FALSE(d.inTransition());
}

TEST_F(RenderTest, ScreenCaptureWritesTheNextFrameThenCallsBack) {
    image("red.png", 20, 20, kRed);
    auto button = sprite("red.png", {100, 100});
    show({sprite("red.png", {480, 320}), button});
    std::vector<std::pair<bool, std::string>> calls;
    captureScreen([&](bool ok, const std::string& path) { calls.emplace_back(ok, path); }, "GalleryImageName.png");
    button->setVisible(false);  // hidden before the frame is drawn: not in the picture
    EXPECT_EQ(pendingCaptures(), 1u);
    frames(1);
    EXPECT_TRUE(calls.empty());  // the handler runs from the main queue, on the next frame
    frames(1);
    std::string path = Engine::get().files().writablePath() + "GalleryImageName.png";
    ASSERT_EQ(calls.size(), 1u);
    // Both the handler and the event log report the capture, the handler with the full path and
    // the log with the name as it was passed in.
    EXPECT_TRUE(calls[0].first);
    EXPECT_EQ(calls[0].second, path);
    EXPECT_EQ(events("capture").size(), 1u);
    EXPECT_NE(events("capture")[0].find(R"("file":"GalleryImageName.png","ok":true)"), std::string::npos);

    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    auto px = [&](int x, int y) {
        return reinterpret_cast<Color*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
    };
    EXPECT_EQ(s->w, 960);
    EXPECT_TRUE(near(px(480, 320), kRed));
    // The button's design point (100, 100) is row 640 - 100 = 540 in the file, whose rows count
    // from the top.
    EXPECT_TRUE(near(px(100, 540), kBlack));
    SDL_FreeSurface(s);
    // No temporary file is left behind.
    for (auto& e : std::filesystem::directory_iterator(Engine::get().files().writablePath()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(RenderTest, FailedCapturesStillCallBack) {
    show({});
    std::vector<bool> results;
    // One name leads into a folder that is not there, the other is empty. A caller waiting for its
    // handler must still be told, once for each request and in the order of the requests.
    captureScreen([&](bool ok, const std::string&) { results.push_back(ok); }, "no/such/folder.png");
    captureScreen([&](bool ok, const std::string&) { results.push_back(ok); }, "");
    frames(2);
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_EQ(events("capture").size(), 2u);
}

TEST_F(RenderTest, WebViewIsABlankPageWithABorder) {
    auto web = WebView::create();
    web->setContentSize({200, 100});
    web->setPosition(480, 320);
    web->loadURL("https://example.com/policy");
    EXPECT_EQ(web->url(), "https://example.com/policy");
    // The event is logged by loadURL itself, before the node is in any scene.
    ASSERT_EQ(events("url").size(), 1u);
    EXPECT_NE(events("url")[0].find(R"("url":"https://example.com/policy")"), std::string::npos);
    show({web});
    Image img = frame();
    EXPECT_TRUE(near(at(img, 480, 320), kWhite));
    // The page covers x 380 to 580, so 380.5 lands in its first column of pixels. The border need
    // only be some middling grey, neither the white page nor the black behind it.
    Color edge = at(img, 380.5f, 320);
    EXPECT_TRUE(edge.r > 100 && edge.r < 220) << str(edge);
    EXPECT_TRUE(near(at(img, 375, 320), kBlack));
}

// Input: SDL events become touches in screen pixels and the game's key codes.
class SdlInputTest : public testing_support::EngineFixture {
protected:
    // The listeners stand in for the game: every touch phase goes into log_ and every key release
    // into keys_. Presses are not recorded.
    void SetUp() override {
        startEngine("", 960, 640);
        auto l = TouchListener::create();
        l->onTouchBegan = [this](Touch* t, Event*) { return log("began", t), true; };
        l->onTouchMoved = [this](Touch* t, Event*) { log("moved", t); };
        l->onTouchEnded = [this](Touch* t, Event*) { log("ended", t); };
        l->onTouchCancelled = [this](Touch* t, Event*) { log("cancelled", t); };
        Engine::get().events().addEventListenerWithFixedPriority(l, -1);
        auto k = KeyboardListener::create();
        k->onKeyReleased = [this](KeyCode c, Event*) { keys_.push_back(static_cast<int>(c)); };
        Engine::get().events().addEventListenerWithFixedPriority(k, -1);
        input_.setWindowSize(480, 320);  // half the screen's pixels: positions double
    }
    void log(const char* phase, Touch* t) {
        // Positions are taken in view coordinates, with y from the top, so the expected values are
        // the host's positions scaled but not turned over.
        Vec2 v = t->locationInView();
        log_.push_back(std::string(phase) + " " + std::to_string(t->id()) + " " + std::to_string(int(v.x)) + "," +
                       std::to_string(int(v.y)));
    }
    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so the fields must be written through the member that matches the
        // type; motion and button keep their coordinates in different places.
        if (type == SDL_MOUSEMOTION) e.motion.x = x, e.motion.y = y, e.motion.which = which;
        else e.button.x = x, e.button.y = y, e.button.button = SDL_BUTTON_LEFT, e.button.which = which;
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        // SDL gives finger positions as fractions of the window, not pixels: (0.5, 0.25) on a 960
        // x 640 screen is (480, 160).
        e.tfinger.x = x, e.tfinger.y = y;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        return e;
    }
    SdlInput input_;
    std::vector<std::string> log_;
    std::vector<int> keys_;
};

TEST_F(SdlInputTest, MouseAndFingersBecomeTouchesInScreenPixels) {
    // The first motion comes with no button down and makes no touch. The press marked
    // SDL_TOUCH_MOUSEID is the mouse event SDL makes up for a finger, and is dropped so that a
    // finger does not count twice. Both still return true, which means only that the program goes
    // on.
    for (auto& e : {mouse(SDL_MOUSEMOTION, 5, 5), mouse(SDL_MOUSEBUTTONDOWN, 10, 20), mouse(SDL_MOUSEMOTION, 30, 40),
                    mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID), mouse(SDL_MOUSEBUTTONUP, 50, 60),
                    finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 78, 0.1f, 0.1f),
                    finger(SDL_FINGERMOTION, 77, 0.75f, 0.5f), finger(SDL_FINGERUP, 77, 0.75f, 0.5f)})
        EXPECT_TRUE(input_.handle(e));
    input_.cancelAll();
    // Ids are small numbers given out afresh: finger 77 gets 0 because the mouse has let go of it,
    // and finger 78 gets 1. That finger is still down at the end, so it is cancelled at its last
    // place, 0.1 * 960 = 96 and 0.1 * 640 = 64.
    EXPECT_EQ(log_,
              (std::vector<std::string>{"began 0 20,40", "moved 0 60,80", "ended 0 100,120", "began 0 480,160",
                                        "began 1 96,64", "moved 0 720,320", "ended 0 720,320", "cancelled 1 96,64"}));
}

TEST_F(SdlInputTest, BackKeysAndClosing) {
    for (auto& e : {key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYUP, SDLK_ESCAPE), key(SDL_KEYUP, SDLK_AC_BACK),
                    key(SDL_KEYUP, SDLK_BACKSPACE), key(SDL_KEYUP, SDLK_a)})
        EXPECT_TRUE(input_.handle(e));
    // Five events give three releases: Escape and the back key share code 6, Backspace is 7, and
    // the letter and the key press add nothing.
    EXPECT_EQ(keys_, (std::vector<int>{6, 6, 7}));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(input_.handle(quit));
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_FALSE(input_.handle(close));
}

using testsupport::EnvGuard;

class SdlWindowTest : public testing_support::EngineFixture {};

TEST_F(SdlWindowTest, WithoutADisplayOpenFailsAndEverythingIsANoOp) {
    EnvGuard env;
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) env.set(v, nullptr);
    SdlWindow w;
    EXPECT_FALSE(w.open(960, 640, "cake"));
    EXPECT_FALSE(w.isOpen());
    // A window that never opened answers as a closed one does, so a loop that runs while this is
    // true ends at once.
    EXPECT_FALSE(w.pumpEvents());
    w.present();
}

// SDL's dummy video driver stands in for a display (its offscreen one keeps EGL memory past exit).
TEST_F(SdlWindowTest, DummyDisplayWindowPresentsAndReportsClosing) {
    EnvGuard env;
    // SDL chooses its video driver when video starts, so the variable has to be set before open().
    env.set("SDL_VIDEODRIVER", "dummy");
    SdlWindow w;
    ASSERT_TRUE(w.open(480, 320, "cake")) << "SDL's dummy video driver opened no window";
    Engine::get().director().runWithScene(Scene::create());
    EXPECT_TRUE(w.pumpEvents());
    w.present();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // SDL copies the event into its queue, so the local one need not outlive the call.
    // pumpEvents() then meets it as it would a real request to quit.
    SDL_PushEvent(&quit);
    EXPECT_FALSE(w.pumpEvents());
}

// Each link opened in the browser leaves no dead child behind (a stand-in xdg-open on the PATH).
TEST_F(SdlWindowTest, OpenedLinksLeaveNoDeadChildren) {
    EnvGuard env;
    env.set("SDL_VIDEODRIVER", "dummy");
    testing_support::TempAssets bin;
    const std::string opened = bin.path() + "/opened";
    {
        // The inner block closes the file before anything runs it: the text has to be written out,
        // and Linux refuses to execute a file that is still open for writing.
        std::ofstream script(bin.path() + "/xdg-open");
        script << "#!/bin/sh\necho \"$1\" >> '" << opened << "'\n";
    }
    std::filesystem::permissions(bin.path() + "/xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    env.set("PATH", (bin.path() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
    SdlPlatform platform({480, 320}, "cake");
    ASSERT_TRUE(platform.interactive()) << "SDL's dummy video driver opened no window";
    EXPECT_FALSE(platform.openURL("file:///etc/passwd"));
    ASSERT_TRUE(platform.openURL("https://example.org/a"));
    ASSERT_TRUE(platform.openURL("https://example.org/b"));
    // Our children as the kernel lists them, dead ones included.
    auto children = [] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(e.path() / "stat");
            std::string line;
            // The program name in a stat line is in parentheses and may itself hold spaces or a
            // closing one, so the fields are read from after the last ")". Entries that are no
            // process, or whose process has just gone, give no line and are skipped.
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
            std::istringstream rest(line.substr(line.rfind(')') + 2));
            char state = 0;
            long parent = 0;
            rest >> state >> parent;
            n += parent == ::getpid();
        }
        return n;
    };
    int left = children();
    // The openers run on their own time, so the check waits up to 500 * 10 ms = 5 seconds for the
    // count to reach 0 and stops as soon as it does.
    for (int i = 0; i < 500 && left > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = children();
    }
    EXPECT_EQ(left, 0);
    const std::string all = testsupport::readFile(opened);
    EXPECT_NE(all.find("https://example.org/a"), std::string::npos);
    EXPECT_NE(all.find("https://example.org/b"), std::string::npos);
}

}  // namespace

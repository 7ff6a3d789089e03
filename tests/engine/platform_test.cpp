// The platform seam: the engine over the platform its host hands it, the one frame path every host runs, and
// input as hosts hand it over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backends/headless/HeadlessPlatform.h"
#include "engine/backends/jni/JniPlatform.h"
#include "engine/backends/sdl/SdlPlatform.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/View.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/HostInput.h"
#include "engine/platform/HostOptions.h"
#include "engine/platform/Platform.h"
#include "engine/render/software/Offscreen.h"
#include "engine/render/software/Renderer.h"
#include "engine/scene/Scene.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ScratchDir.h"

namespace {

using stage::Engine;
using Phase = stage::HostInput::Phase;

// Picks which platform PlatformTest::start() builds under the engine, so that one fixture covers
// the host without a window, the SDL window and the Java host.
enum class Kind { Headless, Window, JavaHost };

// Each test calls start() itself, since the kind of host and the surface size are what the tests
// vary. TearDown then shuts the engine down while data_ still exists: gtest destroys the fixture's
// members only after TearDown has run, so the engine has its writable folder to the end.
class PlatformTest : public ::testing::Test {
protected:
    // As the runner and the Java natives of the desktop build start it.
    void start(Kind kind, int w = 1280, int h = 720) {
        stage::EngineConfig c;
        c.assetRoot = CAKE_ASSET_DIR;
        c.writableDir = data_.path();
        const stage::Size surface{float(w), float(h)};
        // Only the platform differs between the kinds. The config above and the hand-over below
        // are shared, so a difference in a test's outcome comes from the platform.
        std::unique_ptr<stage::Platform> p;
        switch (kind) {
            case Kind::Headless: p = std::make_unique<stage::HeadlessPlatform>(surface); break;
            case Kind::Window: p = std::make_unique<stage::SdlPlatform>(surface, "test"); break;
            case Kind::JavaHost:
                // The renderer is handed over as a function rather than a pointer, so it is looked
                // up when the platform calls it. No engine has been started yet at this point.
                p = std::make_unique<stage::JniPlatform>(
                    surface, []() -> stage::FrameRenderer* { return stage::offscreenRenderer(); }, nullptr);
                break;
        }
        // The engine takes ownership of the platform; from here on tests reach it through
        // Engine::get().platform().
        Engine::start(c, std::move(p));
    }
    void TearDown() override { Engine::shutdown(); }
    testsupport::ScratchDir data_;  // removed after each test
};

TEST_F(PlatformTest, TheEngineMakesTheViewOfThePlatformsSurface) {
    start(Kind::Headless, 1280, 720);
    stage::View* view = Engine::get().director().openGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->name(), "thisGame");
    EXPECT_EQ(view->frameSize(), stage::Size(1280, 720));
    int w = 0, h = 0;
    // This asks the renderer's side for the size, while frameSize() above asks the view; both must
    // agree with the surface given to the platform.
    stage::screenPixelSize(w, h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);

    // A new surface size reaches the view, and through it the touch mapping and the offscreen target.
    view->setDesignResolutionSize(960, 640, stage::ResolutionPolicy::ExactFit);
    Engine::get().resizeSurface({1920, 1080});
    EXPECT_EQ(Engine::get().platform().surfaceSize(), stage::Size(1920, 1080));
    stage::screenPixelSize(w, h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    // ExactFit scales each axis by itself: 1920 / 960 = 2 and 1080 / 640 = 1.6875. The pixel (960,
    // 540) therefore becomes 480 across and 320 down, and 640 - 320 is again 320 once y counts
    // from the bottom. With the old 1280 x 720 surface the result would differ, so this shows that
    // the mapping follows the resize.
    EXPECT_EQ(Engine::get().director().convertToGL({960, 540}), stage::Vec2(480, 320));
    Engine::get().resizeSurface({0, 100});  // refused: the view keeps its size
    EXPECT_EQ(view->frameSize(), stage::Size(1920, 1080));
}

TEST_F(PlatformTest, AWindowWithoutADisplayRunsHeadlessByItself) {
    testsupport::EnvGuard noDisplay;
    // The variables have to be gone before start(), because the platform decides while it is being
    // built whether it can have a window.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) noDisplay.set(name, nullptr);
    start(Kind::Window, 960, 640);
    EXPECT_FALSE(Engine::get().platform().interactive());
    EXPECT_STREQ(Engine::get().platform().name(), "headless");
    EXPECT_FALSE(stage::displayAvailable());
    EXPECT_TRUE(Engine::get().runFrame());
    EXPECT_EQ(Engine::get().director().frameCount(), 1);
}

TEST_F(PlatformTest, RunFrameStopsOnceTheGameHasEnded) {
    start(Kind::Headless);
    stage::Director& d = Engine::get().director();
    EXPECT_TRUE(Engine::get().runFrame());
    EXPECT_TRUE(Engine::get().runFrame());
    EXPECT_EQ(d.frameCount(), 2);
    d.end();
    // The return value is what ends a host's loop. The count staying at 2 shows that the refused
    // call did no part of a frame that the director would count.
    EXPECT_FALSE(Engine::get().runFrame());
    EXPECT_EQ(d.frameCount(), 2) << "no frame runs after the end";
}

TEST_F(PlatformTest, TheJavaHostPlatformDrawsEveryFrameForReadPixels) {
    start(Kind::JavaHost, 64, 48);
    EXPECT_TRUE(Engine::get().platform().interactive());
    // Sizes here count pixels, not bytes: 64 * 48 = 3072 values of 32 bits each.
    std::vector<uint32_t> pixels(64 * 48, 0);
    EXPECT_FALSE(stage::readOffscreenARGB(pixels.data(), pixels.size())) << "nothing drawn yet";
    Engine::get().director().runWithScene(stage::Scene::create());
    EXPECT_TRUE(Engine::get().runFrame());
    // 3071 places are one short of the picture, and the read is refused as a whole instead of
    // filling what fits.
    EXPECT_FALSE(stage::readOffscreenARGB(pixels.data(), pixels.size() - 1)) << "too small";
    ASSERT_TRUE(stage::readOffscreenARGB(pixels.data(), pixels.size()));
    // The value is ARGB with alpha in the top byte, so 0xFF000000 is full alpha with no red, green
    // or blue. The buffer was filled with 0, so a read that wrote nothing would fail here.
    EXPECT_EQ(pixels[0], 0xFF000000u) << "an empty scene is opaque black";
}

// Touches as hosts deliver them: per pointer, in screen pixels, with the phases in any order a host may send.
class HostInputTest : public PlatformTest {
protected:
    void SetUp() override {
        start(Kind::Headless, 960, 640);
        auto listener = stage::TouchListener::create();
        listener->onTouchBegan = [this](stage::Touch* t, stage::Event*) {
            seen.push_back("began " + std::to_string(t->id()) + at(t));
            // Returning true claims the touch. Without that the listener would not hear the later
            // moves, the end or the cancellation of the same pointer.
            return true;
        };
        listener->onTouchMoved = [this](stage::Touch* t, stage::Event*) { seen.push_back("moved" + at(t)); };
        listener->onTouchEnded = [this](stage::Touch* t, stage::Event*) { seen.push_back("ended" + at(t)); };
        listener->onTouchCancelled = [this](stage::Touch* t, stage::Event*) {
            seen.push_back("cancelled " + std::to_string(t->id()));
        };
        Engine::get().events().addEventListenerWithFixedPriority(listener, -1);
        listener_ = listener;
    }
    // Gives the position as the game sees it, with y counted from the bottom: on this 640 pixel
    // high surface a host's y of 40 reads as 600. The fractions are cut off so that the strings
    // compare exactly.
    static std::string at(stage::Touch* t) {
        stage::Vec2 p = t->location();
        return " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
    }
    std::vector<std::string> seen;
    std::shared_ptr<stage::TouchListener> listener_;
};

TEST_F(HostInputTest, PointersAreTrackedFromDownToUp) {
    auto& in = Engine::get().input();
    in.touch(Phase::Began, 0, {100, 40});  // screen pixels, origin top left
    in.touch(Phase::Began, 1, {900, 600});
    in.touch(Phase::Moved, 0, {110, 40});
    in.touch(Phase::Ended, 0, {120, 40});
    in.cancelAll();  // pointer 1 is still down
    // Pointer 0 has already ended when everything is cancelled, so only pointer 1 gets a
    // cancellation. Its y of 600 came out as 640 - 600 = 40.
    EXPECT_EQ(seen, (std::vector<std::string>{"began 0 100,600", "began 1 900,40", "moved 110,600", "ended 120,600",
                                              "cancelled 1"}));
}

TEST_F(HostInputTest, AMoveOrUpWithoutItsDownLeavesNothingBehind) {
    auto& in = Engine::get().input();
    in.touch(Phase::Moved, 3, {10, 10});  // no listener claimed it: nobody hears it
    in.touch(Phase::Ended, 3, {20, 10});
    in.touch(Phase::Ended, 3, {30, 10});
    EXPECT_TRUE(seen.empty());
    // The same pointer number is used again on purpose: the stray events above must not keep a
    // later, proper press from being heard.
    in.touch(Phase::Began, 3, {40, 10});
    in.touch(Phase::Ended, 3, {50, 10});
    EXPECT_EQ(seen, (std::vector<std::string>{"began 3 40,630", "ended 50,630"}));
    in.cancelAll();
    EXPECT_EQ(seen.size(), 2u) << "an ended pointer is not down any more";
}

TEST(HostOptions, ParsesTheRunnersSpellings) {
    stage::HostOptions o;
    std::string error;
    // Two values here could be misread: "-" starts like an option but is the value of --trace, and
    // the setting has two equals signs. It is split at the first one, which leaves "x.Y=z" as the
    // value.
    ASSERT_TRUE(stage::parseHostOptions({"--assets", "/a", "--data", "/d", "--trace", "-", "--verbose", "--set",
                                         "hostActivityClass=x.Y=z"},
                                        o, error))
        << error;
    EXPECT_EQ(o.assets, "/a");
    EXPECT_EQ(o.data, "/d");
    EXPECT_EQ(o.trace, "-");
    EXPECT_TRUE(o.verbose);
    ASSERT_EQ(o.settings.size(), 1u);
    EXPECT_EQ(o.settings[0], (std::pair<std::string, std::string>{"hostActivityClass", "x.Y=z"}));

    // Among the refused forms are an option at the end without its value, a setting without an
    // equals sign, a setting with an empty name, and a bare word that belongs to no option.
    const std::vector<std::vector<std::string>> bad = {{"--data"},
                                                       {"--set", "novalue"},
                                                       {"--set", "=v"},
                                                       {"--screen"},
                                                       {"run.txt"}};
    for (const auto& args : bad) {
        EXPECT_FALSE(stage::parseHostOptions(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(HostOptions, BuildSettingsAreAllKnownBeforeAnyIsSet) {
    std::vector<std::string> set;
    // The handler has two jobs, told apart by apply: with false it only answers whether it knows
    // the name, with true it also sets the value.
    stage::setBuildSettingHandler([&](const std::string& name, const std::string& value, bool apply) {
        if (name != "known") return false;
        if (apply) set.push_back(value);
        return true;
    });
    std::string error;
    // The known name comes first, so setting values while still checking names would already have
    // stored "1" when the unknown one turned up.
    EXPECT_FALSE(stage::applyBuildSettings({{"known", "1"}, {"unknown", "2"}}, error));
    EXPECT_NE(error.find("unknown"), std::string::npos);
    EXPECT_TRUE(set.empty()) << "nothing set when one name is wrong";
    // A name given twice is not merged: both values are applied, in the order given, so the later
    // one has the last word.
    EXPECT_TRUE(stage::applyBuildSettings({{"known", "1"}, {"known", "2"}}, error));
    EXPECT_EQ(set, (std::vector<std::string>{"1", "2"}));
    // The handler outlives this test and refers to the local vector, so it has to be taken out
    // before that vector goes away.
    stage::setBuildSettingHandler({});
}

}  // namespace

// Launch, the persisted keys and the loading screen.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/timeline/Timeline.h"
#include "game/common/Keys.h"
#include "game/common/Root.h"
#include "game/screens/Splash.h"
#include "tests/support/GameFixture.h"
#include "tests/support/TempAssets.h"

using namespace stage;
using namespace cake;

namespace {

// Runs the game's launch in-process and checks what it leaves behind: key writes, view set-up,
// loading screen timing, run-time key names and calls to the host. The fixture puts this small
// scene into a temporary asset folder and restarts the engine on it; the tests then step frames by
// hand and read the event trace, the stored keys or the Director. Time is counted in frames at 30
// per second, so expected moments are exact to the frame. The timing test looks for the clip names
// loadingAni and Empty, so they must stay in step with it.
const char* kLoadingScene = R"({
  "root": {"name": "loading", "children": [{"name": "bar", "type": "node", "position": [480, 100]}]},
  "timeline": {"fps": 30,
    "animations": [{"name": "loadingAni", "start": 0, "end": 30}, {"name": "Empty", "start": 31, "end": 40}],
    "tracks": [{"node": "bar", "property": "position",
                "keys": [{"frame": 0, "value": [100, 100]}, {"frame": 30, "value": [860, 100]}]}]}
})";

// The engine is stopped and started again on assets_ because the scene file has to be in the
// folder before launch loads it. assets_ is a member so that it outlives the test body.
class LaunchTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        assets_.write("scenes/loadingSc.csb", kLoadingScene);
        stopEngine();
        startEngine(assets_.path());
    }
    testing_support::TempAssets assets_;
};

// The three seeded values differ from what launch writes, so the reads at the end prove a reset
// rather than a default. storeWrites() must not list the seeds, since the comparison starts at its
// first entry.
TEST_F(LaunchTest, StoreWritesInLaunchOrder) {
    // Whatever the last run left, the resets come in a fixed order: the loading scene's, then launch's.
    store().setBool("dDone", true);
    store().setBool("exitVisible", true);
    store().setString("adImagePath", "/old/path.png");
    launch();
    // Names are compared letter for letter, odd spellings included; string values carry quotes and
    // bools do not.
    std::vector<std::string> expected = {"rulesMetaResponce=\"NULL\"",
                                         "rulesExitMetaResponce=\"NULL\"",
                                         "exitImagePath=\"NULL\"",
                                         "adImagePath=\"NULL\"",
                                         "newImagePath=\"NULL\"",
                                         "laodingImages=true",
                                         "downloadAdImageComplete=false",
                                         "downloadExitImageComplete=false",
                                         "downloadThumbImageComplete=false",
                                         "touchState=false",
                                         "downloadBigBanner=false",
                                         "downloadmoreapps=false",
                                         "dDone=false",
                                         "exitVisible=false"};
    auto writes = storeWrites();
    // Only the first 14 writes have a fixed order; later ones may follow. The check is fatal
    // because begin() + 14 would run past the end of a shorter list.
    ASSERT_GE(writes.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(writes.begin(), writes.begin() + expected.size()), expected);
    // Before the first frame, and persisted once the frame has run.
    EXPECT_FALSE(read(keys::dDone));
    frames(1);
    // The restarted engine has only the saved values to go by, so "NULL" instead of the seeded
    // path shows that the reset itself was persisted.
    restartEngine();
    EXPECT_EQ(read(keys::adImagePath), "NULL");
    EXPECT_FALSE(read(keys::exitVisible));
}

TEST_F(LaunchTest, ConfiguresTheViewAndSearchPaths) {
    launch();
    Director& d = Engine::get().director();
    ASSERT_NE(d.openGLView(), nullptr);
    EXPECT_EQ(d.openGLView()->name(), "test");  // an existing view is configured, not replaced
    EXPECT_FALSE(d.isDisplayStats());
    EXPECT_FLOAT_EQ(static_cast<float>(d.animationInterval()), 1.0f / 30);
    EXPECT_EQ(d.visibleSize(), Size(960, 640));
    // Vector equality makes the order count as well as the content, and an extra folder would fail
    // too.
    EXPECT_EQ(Engine::get().files().searchPaths(),
              (std::vector<std::string>{"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"}));
}

TEST_F(LaunchTest, CreatesTheThisGameViewWhenThereIsNone) {
    // With the view taken away, launch has to create one, yet the visible size must come out the
    // same as for an existing view.
    Engine::get().director().setOpenGLView(nullptr);
    launch();
    ASSERT_NE(Engine::get().director().openGLView(), nullptr);
    EXPECT_EQ(Engine::get().director().openGLView()->name(), "thisGame");
    EXPECT_EQ(Engine::get().director().visibleSize(), Size(960, 640));
}

TEST_F(LaunchTest, LoadingScreenTimings) {
    launch();
    ASSERT_EQ(events("scene").size(), 1u);
    EXPECT_FALSE(read(keys::touchState));
    // Frame n runs at n/30 s, so these 195 frames end at 194/30 = 6.47 s, one frame short of the
    // hand-over. The second clip, due at 6.0 s, has started by then.
    seconds(6.5);  // frames 0 .. 194
    auto anims = events("anim");
    ASSERT_EQ(anims.size(), 2u);
    EXPECT_NE(anims[0].find("\"t\":0.0,"), std::string::npos) << anims[0];
    EXPECT_NE(anims[0].find("\"name\":\"loadingAni\",\"loop\":true"), std::string::npos);
    EXPECT_NE(anims[1].find("\"t\":6.0,"), std::string::npos) << anims[1];
    EXPECT_NE(anims[1].find("\"name\":\"Empty\",\"loop\":false"), std::string::npos);
    EXPECT_FALSE(read(keys::touchState));
    EXPECT_EQ(events("scene").size(), 1u);
    frames(1);  // frame 195: 6.5 s
    EXPECT_TRUE(read(keys::touchState));
    auto scenes = events("scene");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_NE(scenes[1].find("\"t\":6.5,"), std::string::npos) << scenes[1];
}

TEST_F(LaunchTest, BackgroundPausesTheLoadingScreen) {
    launch();
    seconds(3);
    auto* app = Application::getInstance();
    app->applicationDidEnterBackground();
    // These 300 frames are worth 10 s, far more than the 3.5 s left, so a clock that kept running
    // would already have changed the scene.
    frames(300);  // the frame loop is stopped: nothing advances
    EXPECT_EQ(events("scene").size(), 1u);
    app->applicationWillEnterForeground();
    // 90 frames ran before the pause, and 90 + 105 = 195 is the same last quiet frame as in the
    // uninterrupted run.
    frames(105);  // frames 90 .. 194
    EXPECT_EQ(events("scene").size(), 1u);
    frames(1);  // 3.5 s of running time after coming back
    EXPECT_EQ(events("scene").size(), 2u);
    // No key changes, no restart of the loading scene.
    EXPECT_EQ(find({"\"ev\":\"store\"", "\"key\":\"dDone\"", "\"value\":false"}).size(), 1u);
}

// Launch is not called here, because it writes touchState=false and would hide the default.
TEST_F(LaunchTest, FreshInstallDefaults) {
    EXPECT_TRUE(read(keys::soundState));
    EXPECT_TRUE(read(keys::touchState));
    EXPECT_EQ(read(keys::CakeSelection), 0);
    EXPECT_EQ(read(keys::useCase), 2);
    store().setInt("useCase", 3);  // as the host would
    EXPECT_EQ(read(keys::useCase), 3);
}

// The families the promotion service writes through; the host reads these names from the shared store.
TEST_F(LaunchTest, RunTimeKeyNames) {
    // All names are collected before the first comparison, so they must outlive the temporary keys
    // they come from, and a single buffer shared by the builders would fail. In the image paths
    // the number goes before the extension: 1 gives "ImagePathgameName1.png".
    const std::pair<const char*, const char*> cases[] = {
        {keys::BiggBannerlinkget(0).name, "BiggBannerlinkget0"},
        {keys::moregameName(15).name, "moregameName15"},
        {keys::moregamelinkget(3).name, "moregamelinkget3"},
        {keys::downloadComplete1gameName(1).name, "downloadComplete1gameName1"},
        {keys::ImagePathgameNamePng(1).name, "ImagePathgameName1.png"},
        {keys::downloadCompletemoregameName(10).name, "downloadCompletemoregameName10"},
        {keys::ImagePathmoregameNameJpg(10).name, "ImagePathmoregameName10.jpg"},
    };
    for (const auto& [built, expected] : cases) EXPECT_STREQ(built, expected);
}

TEST_F(LaunchTest, RootIsCreatedOnceAndHostCallsFailQuietly) {
    Root* first = Root::getInstance();
    Root::getInstance()->showAds(1);
    Root::getInstance()->loadAds(2);
    EXPECT_EQ(first, Root::getInstance());
    EXPECT_EQ(first->deviceId(), "1234567890");  // no host: the default identifier stays
    EXPECT_EQ(find({"\"method\":\"getUniqueID\""}).size(), 1u);
    auto hosts = events("host");
    // Creating Root asks for the identifier, which is the first host event; the two ad calls
    // follow it. Each is traced even though it fails.
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_NE(hosts[1].find("\"method\":\"showAd\",\"arg\":1,\"ok\":false"), std::string::npos);
    EXPECT_NE(hosts[2].find("\"method\":\"loadAd\",\"arg\":2,\"ok\":false"), std::string::npos);
}

}  // namespace

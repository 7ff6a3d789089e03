// The sound switch, the touch lock and the interstitial overlay that every scene carries.
#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/core/Director.h"
#include "engine/scene/Menu.h"
#include "engine/services/AudioEngine.h"
#include "game/common/Keys.h"
#include "game/common/loadAd.h"
#include "tests/support/GameFixture.h"

using namespace stage;
using namespace cake;

namespace {

// The smallest host for the helpers: a plain layer that mixes in loadAd and adds nothing of its
// own.
class HelperLayer : public Layer, public loadAd {};

class SceneHelpersTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        observeStore();
    }
    // A scene with one helper layer on stage, its sound button at (100, 100).
    HelperLayer* buildScene() {
        // The returned pointer does not own the layer. The running scene keeps it alive, so it
        // must not be used after that scene is replaced or the engine restarted.
        auto scene = Scene::create();
        auto layer = std::make_shared<HelperLayer>();
        layer->init();
        scene->addChild(layer);
        layer->addSoundButton(100, 100, layer.get());
        Engine::get().director().runWithScene(scene);
        return layer.get();
    }
    float volume() { return Engine::get().audio().backgroundMusicVolume(); }
    std::string buttonImage(HelperLayer* l) { return l->soundItem()->normalImage()->imageName(); }
};

TEST_F(SceneHelpersTest, SwitchOffInTheStoreMutesTheNextScene) {
    // Has to come before buildScene(), because the stored switch is applied while the scene is
    // being set up.
    store().setBool("soundState", false);
    HelperLayer* l = buildScene();
    EXPECT_EQ(volume(), 0.0f);
    EXPECT_EQ(buttonImage(l), "soundOff.png");
    l->playbackGroundMusic("bg.mp3");
    // With the switch off, music is not started at all, rather than played at volume zero.
    EXPECT_TRUE(events("music").empty());
    // Effects do not depend on the switch.
    l->playEffect("sounds/selection.mp3", false);
    EXPECT_EQ(events("effect").size(), 1u);
}

TEST_F(SceneHelpersTest, ToggleTwiceReturnsToTheFirstStateAndRestartsMusic) {
    HelperLayer* l = buildScene();
    EXPECT_EQ(buttonImage(l), "soundOn.png");
    tap(100, 100);
    EXPECT_FALSE(l->soundOn());
    EXPECT_FALSE(read(keys::soundState));
    EXPECT_EQ(volume(), 0.0f);
    EXPECT_EQ(buttonImage(l), "soundOff.png");
    EXPECT_EQ(l->soundItem()->selectedImage()->imageName(), "soundOff.png");
    tap(100, 100);
    EXPECT_TRUE(l->soundOn());
    EXPECT_TRUE(read(keys::soundState));
    EXPECT_EQ(volume(), 1.0f);
    EXPECT_EQ(buttonImage(l), "soundOn.png");
    auto music = events("music");
    // Two taps but one music event: switching off starts nothing, and switching on starts the
    // looped bg.mp3 without a separate call from the test.
    ASSERT_EQ(music.size(), 1u);
    EXPECT_NE(music[0].find("\"file\":\"bg.mp3\",\"loop\":true"), std::string::npos);
    // The switch holds in the next run.
    tap(100, 100);
    frames(1);
    restartEngine();
    // The switch was on at first and the third tap turned it off, so reading false after the
    // restart shows that the choice was saved.
    EXPECT_FALSE(read(keys::soundState));
}

TEST_F(SceneHelpersTest, LockedSwitchBouncesButDoesNotChange) {
    HelperLayer* l = buildScene();
    // The lock blocks the effect of the tap, not the tap itself: state, stored key and image stay
    // as they are while the button still animates.
    l->disableSceneTouch();
    tap(100, 100);
    EXPECT_TRUE(l->soundOn());
    EXPECT_TRUE(read(keys::soundState));
    EXPECT_EQ(buttonImage(l), "soundOn.png");
    frames(2);
    EXPECT_LT(l->soundItem()->scaleX(), 1.0f);  // the press bounce runs anyway
    frames(12);
    EXPECT_FLOAT_EQ(l->soundItem()->scaleX(), 1.0f);
}

TEST_F(SceneHelpersTest, HiddenButtonNeitherShowsNorReacts) {
    HelperLayer* l = buildScene();
    l->hideSoundBtn();
    tap(100, 100);
    EXPECT_TRUE(l->soundOn());
    l->showSoundBtn();
    tap(100, 100);
    EXPECT_FALSE(l->soundOn());
    HelperLayer bare;  // no button: both are no-ops
    bare.showSoundBtn();
    bare.hideSoundBtn();
}

TEST_F(SceneHelpersTest, ScaleUpDownCycleTakesFourTimesT) {
    HelperLayer* l = buildScene();
    auto n = Node::make();
    l->addChild(n);
    // A first argument of 0.5 gives a cycle of 4 x 0.5 = 2 seconds, which is 60 frames here. The
    // node is at 1.2 after 30 frames and back at 1.0 after 60; the second pass of the loop shows
    // that the action repeats.
    l->scaleUpDown(n.get(), 0.5f, 1.2f, 1.0f);
    // Bounce-eased over the whole cycle, so the half and the end of each 2 s cycle are exact.
    frames(1);
    for (int cycle = 0; cycle < 2; ++cycle) {
        frames(30);
        EXPECT_FLOAT_EQ(n->scaleX(), 1.2f) << cycle;
        frames(30);
        EXPECT_FLOAT_EQ(n->scaleX(), 1.0f) << cycle;
    }
}

TEST_F(SceneHelpersTest, OverlayWithUseCaseAbsentComesAndGoes) {
    HelperLayer* l = buildScene();
    trace_.clear();
    // The menu is optional; with null there is simply none to disable.
    l->loadInterAd(l, nullptr);
    ASSERT_NE(l->overlay(), nullptr);
    EXPECT_TRUE(read(keys::isOnLoading));
    EXPECT_FALSE(read(keys::BigBannerload));
    EXPECT_EQ(read(keys::load), 1);
    frames(3);
    EXPECT_EQ(l->overlay(), nullptr);
    EXPECT_FALSE(read(keys::isOnLoading));
    EXPECT_TRUE(read(keys::BigBannerload));
    // The order counts as well as the values: BigBannerload is cleared before isOnLoading is
    // raised, and on the way out isOnLoading is cleared before BigBannerload returns.
    auto writes = storeWrites();
    EXPECT_EQ(writes, (std::vector<std::string>{"BigBannerload=false", "isOnLoading=true", "load=1",
                                                "isOnLoading=false", "BigBannerload=true"}));
    auto hosts = events("host");
    // Stops the test before the index size() - 2 could wrap around on a shorter list.
    ASSERT_GE(hosts.size(), 2u);
    EXPECT_NE(hosts[hosts.size() - 2].find("\"method\":\"loadAd\",\"arg\":2"), std::string::npos);
    EXPECT_NE(hosts.back().find("\"method\":\"showAd\",\"arg\":2"), std::string::npos);
    // 11 is the z-order of the overlay, so this shows that the node has left the layer and not
    // just that overlay() forgot it.
    for (const auto& c : l->children()) EXPECT_NE(c->localZOrder(), 11);
}

TEST_F(SceneHelpersTest, OverlayWithUseCase3StaysUntilClosed) {
    store().setInt("useCase", 3);
    HelperLayer* l = buildScene();
    auto menu = Menu::create({});
    l->addChild(menu);
    l->loadInterAd(l, menu.get());
    // The menu handed in is disabled while the overlay is up, and closing the overlay enables it
    // again.
    EXPECT_FALSE(menu->isEnabled());
    // Twenty times the three frames after which the overlay removes itself when no use case is
    // set; here it has to wait for onCloseReturn().
    frames(60);
    ASSERT_NE(l->overlay(), nullptr);
    EXPECT_EQ(l->overlay()->localZOrder(), 11);
    EXPECT_TRUE(read(keys::isOnLoading));
    EXPECT_TRUE(events("host").size() >= 1 && find({"\"method\":\"showAd\",\"arg\":2"}).empty());
    l->onCloseReturn();
    EXPECT_EQ(l->overlay(), nullptr);
    EXPECT_TRUE(read(keys::BigBannerload));
    EXPECT_FALSE(read(keys::isOnLoading));
    EXPECT_TRUE(menu->isEnabled());
    // An unchanged count shows that the second close writes nothing, not even the same values
    // again.
    size_t writes = storeWrites().size();
    l->onCloseReturn();  // harmless the second time
    EXPECT_EQ(storeWrites().size(), writes);
}

}  // namespace

// The main menu, driven in-process from launch: its set-up order, the entering animations, the heart
// trail and the three touch targets.
#include <gtest/gtest.h>

#include "engine/core/Device.h"
#include "engine/core/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Physics.h"
#include "engine/services/AudioEngine.h"
#include "game/common/BuildSettings.h"
#include "game/common/Keys.h"
#include "game/screens/MainMenu.h"
#include "game/screens/exitMenu.h"
#include "tests/support/GameFixture.h"
#include "tests/support/TempAssets.h"

using namespace stage;
using namespace cake;
using Phase = stage::EventDispatcher::TouchPhase;

namespace {

Rect worldBox(const Node* n) { return n->worldBoundingBox(); }

class MainMenuTest : public testing_support::GameFixture {
protected:
    Director& director() { return Engine::get().director(); }
    MainMenu* menu() { return dynamic_cast<MainMenu*>(layer()); }

    // Launch and the loading screen, until the main menu runs and its entering transition has finished.
    void reachMainMenu() {
        launch();
        for (int i = 0; i < 400 && (!menu() || director().inTransition()); ++i) frames(1);
        ASSERT_NE(menu(), nullptr);
    }
    // The entering animations have started.
    void reachAnimatedMenu() {
        reachMainMenu();
        frames(17);
    }
    std::string storeUrl() const {
        return "https://play.google.com/store/apps/details?id=" + buildSettings().storePackageId;
    }
};

TEST_F(MainMenuTest, SetUpRequestsAdsBuildsTheEdgeAndHoldsTheTimelines) {
    launch();
    size_t before = trace_.size();
    frames(196);  // the loading screen hands over at 6.5 s
    ASSERT_EQ(events("scene").size(), 2u);
    EXPECT_NE(events("scene")[1].find("\"name\":\"MainMenu\""), std::string::npos);
    MainMenu* m = dynamic_cast<MainMenu*>(director().incomingScene()->children().front().get());
    ASSERT_NE(m, nullptr);
    ASSERT_NE(director().incomingScene()->physicsWorld(), nullptr);

    // dDone, the second more-apps request, show 1, load 2, then the music: in this order.
    std::vector<size_t> seq;
    for (auto pieces :
         std::vector<std::vector<std::string>>{{"\"key\":\"dDone\",\"type\":\"bool\",\"value\":true"},
                                               {"\"ev\":\"http\""},
                                               {"\"method\":\"showAd\",\"arg\":1"},
                                               {"\"method\":\"loadAd\",\"arg\":2"},
                                               {"\"ev\":\"music\",\"file\":\"bg.mp3\",\"loop\":true"}}) {
        std::vector<size_t> at = find(pieces, before);
        ASSERT_FALSE(at.empty()) << pieces[0];
        seq.push_back(at.front());
    }
    EXPECT_TRUE(std::is_sorted(seq.begin(), seq.end()));
    EXPECT_EQ(events("http").size(), 3u);  // two at launch, one more here

    ASSERT_NE(m->edgeBody(), nullptr);
    EXPECT_EQ(m->edgeBody()->size(), Size(960, 840));
    EXPECT_EQ(m->edgeBody()->node()->position(), Vec2(480, 420));
    EXPECT_FLOAT_EQ(m->edgeBody()->border(), 3);
    EXPECT_TRUE(Device::isAccelerometerEnabled());

    // Until the fade has ended only the girl breathes; more fun waits out of sight.
    auto anims = events("anim");
    ASSERT_EQ(anims.size(), 3u);  // the loading screen's two, then this one
    EXPECT_NE(anims[2].find("\"file\":\"MainGirl.csb\",\"node\":\"Girl\",\"name\":\"Breathing\",\"loop\":true"),
              std::string::npos);
    ASSERT_NE(m->moreFunButton(), nullptr);
    EXPECT_FLOAT_EQ(m->moreFunButton()->scaleX(), 0);
    EXPECT_EQ(m->moreFunButton()->opacity(), 0);
    EXPECT_FALSE(m->moreFunButton()->isVisible());

    // On stage: the exit dialog above everything, the particles at z 6 with the trail off.
    ASSERT_NE(m->exitDialog(), nullptr);
    EXPECT_EQ(m->exitDialog()->localZOrder(), 30);
    EXPECT_FLOAT_EQ(m->exitDialog()->globalZOrder(), 10);
    EXPECT_EQ(m->heartParticle()->localZOrder(), 6);
    EXPECT_FALSE(m->heartParticle()->isActive());
    ASSERT_NE(m->soundItem(), nullptr);
    EXPECT_EQ(m->soundItem()->position(), Vec2(680, 40));
}

TEST_F(MainMenuTest, EnteringAnimationsStartAtTheEndOfTheFadeAndHalfASecondLater) {
    reachMainMenu();
    auto anims = events("anim");
    ASSERT_EQ(anims.size(), 4u);
    EXPECT_NE(anims[3].find("\"name\":\"MainAni\",\"loop\":true"), std::string::npos);
    long fadeEnd = frame();
    frames(14);
    EXPECT_EQ(events("anim").size(), 4u);
    EXPECT_TRUE(events("effect").empty());
    frames(1);  // the fade ended before that frame's actions ran: 0.5 s later to the frame
    anims = events("anim");
    ASSERT_EQ(anims.size(), 8u);
    const char* names[] = {"RatRun", "MoreFunAni", "playbtnAni", "TitleAni"};
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(anims[4 + i].find(std::string("\"name\":\"") + names[i] + "\",\"loop\":true"), std::string::npos)
            << anims[4 + i];
    auto effects = events("effect");
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_NE(effects[0].find("\"file\":\"sounds/welcome.mp3\",\"loop\":false"), std::string::npos);
    EXPECT_EQ(frame() - fadeEnd, 15);  // 0.5 s
    // More fun comes into sight with its animation.
    frames(2);
    EXPECT_TRUE(menu()->moreFunButton()->isVisible());
    EXPECT_GT(menu()->moreFunButton()->scaleX(), 0.5f);
}

TEST_F(MainMenuTest, TouchOutsideTheTargetsOnlySoundsAndLeavesATrail) {
    reachAnimatedMenu();
    MainMenu* m = menu();
    Vec2 p(120, 600), q(200, 560);
    for (Node* target : {m->playButton(), m->moreFunButton(), m->menuNode()->getChildByName("RateUs")}) {
        ASSERT_NE(target, nullptr);
        ASSERT_FALSE(worldBox(target).contains(p));
    }
    size_t writes = storeWrites().size();
    size_t effects = events("effect").size();
    touch(Phase::Began, p);
    EXPECT_EQ(events("effect").size(), effects + 1);
    EXPECT_NE(events("effect").back().find("sounds/selection.mp3"), std::string::npos);
    EXPECT_TRUE(m->heartParticle()->isActive());
    EXPECT_EQ(m->heartParticle()->position(), p);
    touch(Phase::Moved, q);
    EXPECT_EQ(m->heartParticle()->position(), q);
    frames(3);
    EXPECT_GT(m->heartParticle()->sim()->particles().size(), 0u);
    touch(Phase::Ended, q);
    EXPECT_FALSE(m->heartParticle()->isActive());
    EXPECT_TRUE(events("url").empty());
    EXPECT_TRUE(events("effect_stop_all").empty());
    EXPECT_EQ(storeWrites().size(), writes);
    EXPECT_FALSE(director().inTransition());
    // A cancelled touch ends the trail the same way.
    touch(Phase::Began, p);
    touch(Phase::Cancelled, p);
    EXPECT_FALSE(m->heartParticle()->isActive());
}

TEST_F(MainMenuTest, PlayLocksRemovesInputAndFadesToTheFlavourSelection) {
    reachAnimatedMenu();
    Vec2 p = worldBox(menu()->playButton()).center();
    size_t before = trace_.size();
    tap(p.x, p.y);
    EXPECT_TRUE(director().inTransition());
    // Every listener now is the flavour selection's: the menu's own went before that scene was built.
    size_t listenersDuringFade = Engine::get().events().listenerCount();
    // selection, then the key, stop all, the lock, selection again and the new scene, in order.
    std::vector<std::string> got;
    for (size_t i = before; i < trace_.size(); ++i) {
        auto j = nlohmann::json::parse(trace_[i]);
        std::string ev = j["ev"];
        if (ev == "store") got.push_back(j["key"].get<std::string>() + "=" + j["value"].dump());
        else if (ev == "effect") got.push_back("effect " + j["file"].get<std::string>());
        else if (ev == "effect_stop_all") got.push_back(ev);
        else if (ev == "scene") {
            got.push_back("scene " + j["name"].get<std::string>());
            break;
        }
    }
    EXPECT_EQ(got, (std::vector<std::string>{"effect sounds/selection.mp3", "callFromMain=true", "effect_stop_all",
                                             "touchState=false", "effect sounds/selection.mp3",
                                             "scene GamePlaySceneCakeSelection"}));
    EXPECT_TRUE(read(keys::touchState));  // the new scene's exit dialog lifted the lock as it entered
    // A second touch during the fade reaches nothing.
    size_t effects = events("effect").size(), writes = storeWrites().size();
    tap(p.x, p.y);
    key(6);
    EXPECT_EQ(events("effect").size(), effects);
    EXPECT_EQ(storeWrites().size(), writes);
    frames(16);
    EXPECT_FALSE(director().inTransition());
    EXPECT_EQ(layer()->typeName(), "GamePlaySceneCakeSelection");
    EXPECT_EQ(Engine::get().events().listenerCount(), listenersDuringFade);
    EXPECT_TRUE(events("url").empty());
}

TEST_F(MainMenuTest, SecondMainMenuInARunSendsAdsAgainWithoutAnotherRequest) {
    reachMainMenu();
    Engine::get().events().removeAllEventListeners();
    director().replaceScene(MainMenu::createScene());
    frames(16);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(events("http").size(), 3u);
    EXPECT_EQ(count({"\"key\":\"dDone\",\"type\":\"bool\",\"value\":true"}), 1u);
    EXPECT_EQ(count({"\"method\":\"showAd\",\"arg\":1"}), 2u);
    EXPECT_EQ(count({"\"method\":\"loadAd\",\"arg\":2"}), 2u);
    EXPECT_EQ(count({"\"method\":\"getUniqueID\""}), 1u);  // Root is created once
    EXPECT_TRUE(read(keys::dDone));
    // The new menu answers touches and the back key.
    key(6);
    EXPECT_TRUE(menu()->exitDialog()->isOpen());
}

TEST_F(MainMenuTest, SoundSwitchOffStartsNoMusicButEffectsStillPlay) {
    store().setBool("soundState", false);
    reachAnimatedMenu();
    EXPECT_TRUE(events("music").empty());
    EXPECT_EQ(Engine::get().audio().backgroundMusicVolume(), 0.0f);
    EXPECT_EQ(count({"\"ev\":\"effect\"", "sounds/welcome.mp3"}), 1u);
    tap(120, 600);
    EXPECT_EQ(count({"\"ev\":\"effect\"", "sounds/selection.mp3"}), 1u);
    EXPECT_EQ(menu()->soundItem()->normalImage()->imageName(), "soundOff.png");
}

// A pack laid out so that rate us and more fun overlap and their boxes are known to the point.
const char* kMenuFile = R"({"root": {"name": "MainMenu", "children": [
  {"name": "Playbtn", "position": [200, 300], "size": [100, 100], "anchor": [0.5, 0.5]},
  {"name": "MoreFun", "position": [700, 200], "size": [100, 100], "anchor": [0.5, 0.5]},
  {"name": "RateUs", "position": [760, 200], "size": [100, 100], "anchor": [0.5, 0.5]},
  {"name": "Title", "position": [480, 550]},
  {"name": "Girl", "position": [100, 100]}]},
  "timeline": {"animations": [{"name": "RatRun", "start": 0, "end": 10}]}})";
const char* kMoreFunFile = R"({"root": {"name": "MainMoreFun"},
  "timeline": {"animations": [{"name": "MoreFunAni", "start": 0, "end": 10}],
    "tracks": [{"node": "", "property": "scale", "keys": [{"frame": 0, "value": 1}]},
               {"node": "", "property": "visible", "keys": [{"frame": 0, "value": true}]},
               {"node": "", "property": "opacity", "keys": [{"frame": 0, "value": 255}]}]}})";

class MainMenuLayoutTest : public MainMenuTest {
protected:
    void SetUp() override {
        MainMenuTest::SetUp();
        assets_.write("scenes/MainMenu.csb", kMenuFile);
        assets_.write("scenes/MainMoreFun.csb", kMoreFunFile);
        stopEngine();
        startEngine(assets_.path());
    }
    // The addresses opened by one tap, in order.
    std::vector<std::string> urlsOfTap(Vec2 p) {
        size_t before = trace_.size();
        tap(p.x, p.y);
        std::vector<std::string> urls;
        for (size_t i = before; i < trace_.size(); ++i) {
            auto j = nlohmann::json::parse(trace_[i]);
            if (j["ev"] == "url") urls.push_back(j["url"]);
        }
        return urls;
    }
    testing_support::TempAssets assets_;
};

TEST_F(MainMenuLayoutTest, RateUsAndMoreFunTargets) {
    reachAnimatedMenu();
    std::string store = storeUrl(), dev = buildSettings().developerPageUrl;
    struct Case {
        Vec2 p;
        std::vector<std::string> urls;
    } cases[] = {
        {{790, 200}, {store}},       // rate us only
        {{660, 160}, {dev}},         // more fun only
        {{730, 200}, {store, dev}},  // both, rate us first
        {{750, 250}, {store, dev}},  // the shared corner: edges count
        {{751, 200}, {store}},      {{400, 500}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(urlsOfTap(c.p), c.urls) << c.p.x << "," << c.p.y;
    // Both pages on one touch: each page gets its own stop-all and sound, rate us first.
    size_t before = events("effect").size();
    urlsOfTap({730, 200});
    auto effects = events("effect");
    ASSERT_EQ(effects.size(), before + 3);
    EXPECT_NE(effects[before + 1].find("\"file\":\"sounds/selection.mp3\""), std::string::npos);
    EXPECT_NE(effects[before + 2].find("\"file\":\"sounds/updated/selection.mp3\""), std::string::npos);
    EXPECT_FALSE(director().inTransition());  // the menu stays
}

TEST_F(MainMenuLayoutTest, MoreFunAtScaleZeroAnswersOnlyOnItsPosition) {
    reachMainMenu();  // its animation has not started: scale 0
    ASSERT_FLOAT_EQ(menu()->moreFunButton()->scaleX(), 0);
    EXPECT_EQ(urlsOfTap({701, 200}), std::vector<std::string>{});
    EXPECT_EQ(urlsOfTap({730, 200}), std::vector<std::string>{storeUrl()});
    EXPECT_EQ(urlsOfTap({700, 200}), std::vector<std::string>{buildSettings().developerPageUrl});
}

TEST_F(MainMenuLayoutTest, PackWithoutTheMenuFilesStillRuns) {
    stopEngine();
    testing_support::TempAssets empty;
    startEngine(empty.path());
    reachAnimatedMenu();
    EXPECT_EQ(menu()->playButton(), nullptr);
    EXPECT_EQ(menu()->moreFunButton(), nullptr);
    tap(480, 320);
    touch(Phase::Began, {700, 200});
    touch(Phase::Moved, {710, 210});
    touch(Phase::Ended, {710, 210});
    key(6);
    key(6);
    frames(60);
    EXPECT_TRUE(events("url").empty());
    EXPECT_FALSE(director().inTransition());
    EXPECT_EQ(count({"\"ev\":\"effect\"", "sounds/selection.mp3"}), 2u);
}

}  // namespace

// Cake making played in-process: the chosen flavour, the intro, the whole activity in story order, each
// ingredient's reaction on its frames, the rules of a drag (home on release, the strip, the bowl), the oven,
// the frame buttons, and the script that plays it from launch in the runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/services/AudioEngine.h"
#include "engine/timeline/Timeline.h"
#include "game/activities/CakeMaking.h"
#include "game/assets/RequiredAssets.h"
#include "game/common/Keys.h"
#include "tests/support/GameFixture.h"
#include "tests/tools/RunCakegame.h"
#include "tests/support/TempAssets.h"

using namespace stage;
using namespace cake;
using Phase = stage::EventDispatcher::TouchPhase;
using nlohmann::json;

namespace {

// Frames from an event delivered between frames to the step of a sequence it started, t seconds on. The
// trace stamps such an event with the number of the frame that follows, in which the sequence takes its
// first step with no time; the step fires in the first frame by which t has accumulated.
long after(double t) { return static_cast<long>(std::ceil(t * 30 - 1e-3)); }

std::string fileIs(const std::string& f) { return "\"file\":\"" + f + "\""; }
std::string nameIs(const std::string& n) { return "\"name\":\"" + n + "\""; }
const std::string kAnim = "\"ev\":\"anim\"";
const std::string kEffect = "\"ev\":\"effect\"";
const std::string kLooped = "\"loop\":true";
const std::string kOnce = "\"loop\":false";

class CakeMakingTest : public testing_support::GameFixture {
protected:
    void start(int selection = 1) {
        observeStore();
        for (auto& d : assetSearchPaths()) Engine::get().files().addSearchPath(d);
        write(keys::CakeSelection, selection);
        Engine::get().director().runWithScene(GamePlaySceneCakeMaking::createScene());
        ASSERT_NE(cm(), nullptr);
        flavour_ = cm()->flavourTimeline()->file();
    }
    // Up to the frame of the intro step (its 1 s wait starts with the scene, between frames).
    void startAtIntro(int selection = 1) {
        start(selection);
        step(31);
        ASSERT_TRUE(cm()->itemActive(0));
    }

    GamePlaySceneCakeMaking* cm() { return dynamic_cast<GamePlaySceneCakeMaking*>(layer()); }
    HeadlessAudio& audio() { return dynamic_cast<HeadlessAudio&>(Engine::get().audio().backend()); }

    // Frames one at a time, noting each frame in which the celebration burst starts. frame() is the number
    // of the next frame, the one that events delivered now are stamped with.
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            frames(1);
            auto* c = cm();
            bool on = c && c->celebrationEmitter() && c->celebrationEmitter()->isActive();
            if (on && !burstOn_) bursts_.push_back(frame() - 1);
            burstOn_ = on;
        }
    }
    // Runs frames up to and including the frame numbered f.
    void stepTo(long f) {
        while (frame() <= f) step(1);
    }
    void stepUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) step(1);
        ASSERT_TRUE(done());
    }

    // Drops item k on the bowl once it is hinted, one move a frame from its centre; returns the frame of the
    // drop. The finger is lifted afterwards.
    long drop(int k) {
        stepUntil([&] { return cm()->itemActive(k); });
        Vec2 from = centre(cm()->item(k)), to = centre(cm()->bowlDummy());
        touch(Phase::Began, from);
        long at = -1;
        for (int i = 1; i <= 15 && at < 0; ++i) {
            touch(Phase::Moved, from + (to - from) * (static_cast<float>(i) / 15));
            if (!cm()->itemActive(k)) at = frame();
            else step(1);
        }
        touch(Phase::Ended, to);
        EXPECT_GE(at, 0) << "item " << k << " never reached the bowl";
        return at;
    }
    void reachOven() {
        for (int k = 0; k < 9; ++k) drop(k);
        stepUntil([&] { return cm()->itemActive(9); });
    }
    void tapNode(const Node* n) {
        Vec2 c = centre(n);
        tap(c.x, c.y);
    }

    // The frame of the first such line; -1 if none.
    long frameOf(const std::vector<std::string>& pieces, size_t from = 0) const {
        auto l = find(pieces, from);
        return l.empty() ? -1 : json::parse(trace_[l[0]])["f"].get<long>();
    }
    // Names of the animations started on the flavour timeline, in order.
    std::vector<std::string> flavourAnims(size_t from = 0) const {
        std::vector<std::string> out;
        for (size_t i : find({kAnim, fileIs(flavour_)}, from)) out.push_back(json::parse(trace_[i])["name"]);
        return out;
    }
    std::vector<std::string> effectFiles(size_t from = 0) const {
        std::vector<std::string> out;
        for (size_t i : find({kEffect}, from)) out.push_back(json::parse(trace_[i])["file"]);
        return out;
    }
    bool sceneEntered(const std::string& name) const { return count({"\"ev\":\"scene\"", nameIs(name)}) > 0; }

    std::string flavour_;
    std::vector<long> bursts_;
    bool burstOn_ = false;
};

// ---------------------------------------------------------------- set-up and intro

TEST_F(CakeMakingTest, TheChosenFlavourGivesTheMixingFileAndAnOutOfRangeValueFallsBackToTheFirst) {
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "CakeMakingStrawbary.csb"}, {2, "CakeMakingPaneApply.csb"}, {3, "CakeMakingApple.csb"},
        {4, "CakeMakingCholcate.csb"},  {5, "CakeMakingVanila.csb"},    {0, "CakeMakingStrawbary.csb"},
        {6, "CakeMakingStrawbary.csb"}, {-1, "CakeMakingStrawbary.csb"}};
    for (const auto& [selection, file] : cases) {
        SCOPED_TRACE(selection);
        restartEngine();
        start(selection);
        EXPECT_EQ(cm()->flavourTimeline()->file(), file);
        ASSERT_NE(cm()->bowlDummy(), nullptr);
        for (int i = 0; i < 10; ++i) EXPECT_NE(cm()->item(i), nullptr) << i;
        step(31);
        EXPECT_EQ(frameOf({kAnim, fileIs(file), nameIs("itemAni0"), kLooped}), 30);
    }
}

TEST_F(CakeMakingTest, SetUpRecordsTheHomesAndTheIntroHintsTheFirstItemAfterOneSecond) {
    start();
    auto* s = cm();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s->itemHome(i), s->item(i)->position()) << i;
    EXPECT_EQ(s->itemHome(8), Vec2(95.91f, 187.88f));
    EXPECT_EQ(s->currentItem(), 0);
    EXPECT_EQ(s->ovenState(), 0);
    EXPECT_EQ(s->flavourNode()->position(), Vec2(480, 320));
    EXPECT_EQ(s->flavourNode()->localZOrder(), 1);
    // Added before the frame's buttons, so the buttons (also at 1) draw above it.
    auto order = s->sortedChildren();
    auto at = [&](const Node* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    EXPECT_LT(at(s->flavourNode()), at(s->homeButton()));
    EXPECT_LT(at(s->flavourNode()), at(s->nextButton()));

    // Before the first frame: the breathing from set-up, the start sound once the scene has entered.
    EXPECT_EQ(count({kAnim, fileIs("CakeMakingGirl.csb"), nameIs("Breathing"), kLooped}), 1u);
    EXPECT_EQ(count({kEffect, fileIs("sounds/startSP.mp3"), kOnce}), 1u);

    // Before the intro the first item does not answer.
    step(20);
    tapNode(s->item(0));
    EXPECT_EQ(count({kAnim, nameIs("itemEmpty0")}), 0u);
    EXPECT_FALSE(s->touchLocked());

    step(10);
    EXPECT_FALSE(s->itemActive(0));
    step(1);  // frame 30, 1 s after the scene entered
    EXPECT_EQ(frameOf({kAnim, fileIs("CakeMakingGirl.csb"), nameIs("MainAni"), kLooped}), 30);
    EXPECT_EQ(frameOf({kAnim, fileIs(flavour_), nameIs("itemAni0"), kLooped}), 30);
    EXPECT_TRUE(s->itemActive(0));
    for (int i = 1; i < 10; ++i) EXPECT_FALSE(s->itemActive(i)) << i;
}

// ---------------------------------------------------------------- the whole activity

TEST_F(CakeMakingTest, TheWholeActivityPlaysInStoryOrderAndEndsWithTheNextButtonWobbling) {
    startAtIntro(4);
    for (int k = 0; k < 8; ++k) drop(k);

    // The mixer, released off the bowl, goes back to its fixed home before it is dropped.
    stepUntil([&] { return cm()->itemActive(8); });
    Vec2 from = centre(cm()->item(8));
    touch(Phase::Began, from);
    touch(Phase::Moved, {650, 300});
    touch(Phase::Ended, {650, 300});
    stepTo(frame() + after(0.3));
    EXPECT_NEAR(cm()->item(8)->position().x, 95.91f, 1e-3);
    EXPECT_NEAR(cm()->item(8)->position().y, 187.88f, 1e-3);
    drop(8);

    stepUntil([&] { return cm()->itemActive(9); });
    tapNode(cm()->item(9));
    stepUntil([&] { return cm()->itemActive(9); });
    long bake = frame();
    tapNode(cm()->item(9));
    Sprite* next = cm()->nextButton();
    stepTo(bake + after(6.3333) - 1);
    EXPECT_EQ(next->numberOfRunningActions(), 0u);
    step(1);
    EXPECT_EQ(next->numberOfRunningActions(), 1u);
    step(15);
    EXPECT_NE(next->position().x, 50.0f);  // wobbling sideways
    EXPECT_EQ(next->position().y, 45.0f);

    std::vector<std::string> story;
    for (int k = 0; k < 9; ++k) {
        story.push_back("itemAni" + std::to_string(k));
        story.push_back("itemEmpty" + std::to_string(k));
        if (k == 8) story.insert(story.end(), {"itemAni8", "itemEmpty8"});  // the release that sent it home
        story.push_back("itemDrop" + std::to_string(k));
        if (k == 7) story.push_back("MixtureComing");
        if (k == 8) story.push_back("RemoveAllitem");
    }
    story.insert(story.end(), {"itemAni9", "DoorOpen", "OvenButtonAni", "OvenRun"});
    EXPECT_EQ(flavourAnims(), story);

    std::vector<std::string> sounds;
    for (const auto& f : effectFiles())
        if (f != "sounds/selection.mp3" && f.rfind("sounds/Exp/", 0) != 0) sounds.push_back(f);
    EXPECT_EQ(sounds,
              (std::vector<std::string>{"sounds/startSP.mp3", "sounds/suger-pouring.mp3", "sounds/egg-crack.mp3",
                                        "sounds/drag.mp3", "sounds/pouring-liquid.mp3", "sounds/oil-drop.mp3",
                                        "sounds/drag.mp3", "sounds/suger-pouring.mp3", "sounds/drag.mp3",
                                        "sounds/pouring-liquid.mp3", "sounds/mixer-sound.mp3",
                                        "sounds/Microwavedoorclose.mp3", "sounds/MicrowaveSounds.mp3",
                                        "sounds/Microwavedoorclose.mp3"}));
    // One praise for each ingredient and two for the oven, each one of the six jingles.
    size_t praises = 0;
    for (const auto& f : effectFiles())
        if (f.rfind("sounds/Exp/", 0) == 0) {
            ++praises;
            EXPECT_TRUE(f.size() == 16 && f[11] >= '0' && f[11] <= '5' && f.substr(12) == ".mp3") << f;
        }
    EXPECT_EQ(praises, 11u);
    EXPECT_EQ(bursts_.size(), 11u);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(cm()->itemActive(i)) << i;
    EXPECT_EQ(cm()->ovenState(), 1);
}

TEST_F(CakeMakingTest, TheMixerGoesBackToItsFixedPlaceWhereverTheFlavourFileStandsIt) {
    // A bare flavour file: ten boxes and the bowl, the mixer far from where it must return.
    testing_support::TempAssets assets;
    json children = json::array(
        {{{"name", "dummybowal"}, {"position", {420, 150}}, {"anchor", {0.5, 0.5}}, {"size", {200, 90}}}});
    for (int i = 0; i < 8; ++i)
        children.push_back({{"name", "item" + std::to_string(i)},
                            {"position", {60 + 100 * i, 450}},
                            {"anchor", {0.5, 0.5}},
                            {"size", {80, 80}}});
    children.push_back({{"name", "item8"}, {"position", {850, 250}}, {"anchor", {0.5, 0.5}}, {"size", {80, 80}}});
    children.push_back({{"name", "item9"}, {"position", {700, 400}}, {"anchor", {0.5, 0.5}}, {"size", {100, 100}}});
    assets.write("scenes/CakeMakingStrawbary.csb",
                 json{{"root", {{"name", "CakeMakingStrawbary"}, {"children", children}}}}.dump());
    stopEngine();
    startEngine(assets.path());

    startAtIntro(1);
    EXPECT_EQ(cm()->item(8)->position(), Vec2(850, 250));
    EXPECT_EQ(cm()->itemHome(7), Vec2(760, 450));
    for (int k = 0; k < 8; ++k) drop(k);
    stepUntil([&] { return cm()->itemActive(8); });
    touch(Phase::Began, {850, 250});
    touch(Phase::Moved, {600, 400});
    touch(Phase::Ended, {600, 400});
    stepTo(frame() + after(0.3));
    EXPECT_NEAR(cm()->item(8)->position().x, 95.91f, 1e-3);
    EXPECT_NEAR(cm()->item(8)->position().y, 187.88f, 1e-3);
}

// ---------------------------------------------------------------- the reactions, frame by frame

struct Expected {
    double at;                        // seconds after the drop
    std::vector<std::string> pieces;  // of the trace line
};
struct ReactionCase {
    int item;
    std::vector<Expected> events;
    double burst;
    double total;  // the next item's hint
};

std::vector<Expected> pourEvents(const char* sound) {
    return {{0.5, {kEffect, fileIs(sound), kLooped}},
            {3.5, {"\"ev\":\"effect_stop_all\""}},
            {3.5, {kEffect, "sounds/Exp/"}}};
}

TEST_F(CakeMakingTest, EachIngredientPlaysItsReactionOnItsFrames) {
    auto pourThen = [](const char* sound, std::vector<Expected> more) {
        auto e = pourEvents(sound);
        e.insert(e.end(), more.begin(), more.end());
        return e;
    };
    const std::vector<ReactionCase> cases = {
        {0, pourEvents("sounds/suger-pouring.mp3"), 4.5, 6.5},
        {1,
         {{0.3333, {kEffect, fileIs("sounds/egg-crack.mp3"), kOnce}},
          {1.3333, {kEffect, fileIs("sounds/drag.mp3"), kOnce}},
          {2.3333, {kEffect, "sounds/Exp/"}}},
         2.3333,
         4.3333},
        {2, pourEvents("sounds/pouring-liquid.mp3"), 4.5, 6.5},
        {3, pourEvents("sounds/oil-drop.mp3"), 4.5, 6.5},
        {4, {{0, {kEffect, fileIs("sounds/drag.mp3"), kOnce}}, {1, {kEffect, "sounds/Exp/"}}}, 1, 3},
        {5, pourEvents("sounds/suger-pouring.mp3"), 4.5, 6.5},
        {6, {{0, {kEffect, fileIs("sounds/drag.mp3"), kOnce}}, {1, {kEffect, "sounds/Exp/"}}}, 1, 3},
        {7, pourThen("sounds/pouring-liquid.mp3", {{6.5, {kAnim, nameIs("MixtureComing"), kOnce}}}), 4.5, 7.5},
        {8, pourThen("sounds/mixer-sound.mp3", {{6.5, {kAnim, nameIs("RemoveAllitem"), kOnce}}}), 4.5, 9},
    };
    startAtIntro(2);
    for (const auto& c : cases) {
        SCOPED_TRACE("item " + std::to_string(c.item));
        size_t mark = trace_.size();
        long d = drop(c.item);
        const std::string k = std::to_string(c.item);
        EXPECT_EQ(frameOf({kAnim, nameIs("itemDrop" + k), kOnce}, mark), d);
        // Butter and fruit are tipped in whole: gone at once; the others are the drop animation's to show.
        EXPECT_EQ(cm()->item(c.item)->isVisible(), c.item != 4 && c.item != 6);
        size_t burstsBefore = bursts_.size();
        stepTo(d + after(c.total));
        for (const auto& e : c.events) {
            EXPECT_EQ(frameOf(e.pieces, mark), d + after(e.at)) << e.pieces.back() << " at " << e.at;
        }
        ASSERT_EQ(bursts_.size(), burstsBefore + 1);
        EXPECT_EQ(bursts_.back(), d + after(c.burst));
        // Nothing answers during the reaction; its last step hints and frees the next item.
        const std::string next = std::to_string(c.item + 1);
        EXPECT_EQ(frameOf({kAnim, nameIs("itemAni" + next), kLooped}, mark), d + after(c.total));
        EXPECT_TRUE(cm()->itemActive(c.item + 1));
    }
}

TEST_F(CakeMakingTest, NoItemAnswersWhileAReactionRuns) {
    startAtIntro();
    drop(0);
    size_t mark = trace_.size();
    for (int i : {0, 1, 9}) {
        step(20);
        tapNode(cm()->item(i));
    }
    EXPECT_EQ(count({kEffect, fileIs("sounds/selection.mp3")}, mark), 0u);
    EXPECT_TRUE(flavourAnims(mark).empty());
}

// ---------------------------------------------------------------- drags

TEST_F(CakeMakingTest, ATapOnTheHintedItemSendsItHomeAndRefusesTouchesForAThirdOfASecond) {
    startAtIntro();
    size_t mark = trace_.size();
    long f = frame();
    tapNode(cm()->item(0));
    EXPECT_EQ(flavourAnims(mark), std::vector<std::string>{"itemEmpty0"});
    EXPECT_EQ(count({kEffect, fileIs("sounds/selection.mp3"), kOnce}, mark), 1u);
    EXPECT_TRUE(cm()->touchLocked());

    step(5);
    tapNode(cm()->item(0));  // refused: no sound, no pick-up
    EXPECT_EQ(count({kEffect, fileIs("sounds/selection.mp3")}, mark), 1u);
    stepTo(f + after(0.3) - 1);
    EXPECT_TRUE(cm()->touchLocked());
    step(1);
    EXPECT_FALSE(cm()->touchLocked());
    EXPECT_EQ(frameOf({kAnim, nameIs("itemAni0"), kLooped}, mark), f + after(0.3));

    tapNode(cm()->item(0));
    EXPECT_EQ(flavourAnims(mark), (std::vector<std::string>{"itemEmpty0", "itemAni0", "itemEmpty0"}));
}

TEST_F(CakeMakingTest, AReleaseOffTheBowlSendsTheItemHomeInAThirdOfASecond) {
    startAtIntro();
    Vec2 home = cm()->itemHome(0);
    long f = frame();
    touch(Phase::Began, centre(cm()->item(0)));
    touch(Phase::Moved, {650, 300});
    EXPECT_EQ(cm()->item(0)->position(), Vec2(650, 300));  // the anchor under the finger
    touch(Phase::Cancelled, {650, 300});                   // cancelled behaves as ended
    EXPECT_FALSE(cm()->itemDragging(0));
    step(5);
    Vec2 mid = cm()->item(0)->position();
    EXPECT_GT(mid.x, home.x);
    EXPECT_LT(mid.x, 650);
    stepTo(f + after(0.3));
    EXPECT_EQ(cm()->item(0)->position(), home);
    EXPECT_TRUE(cm()->itemActive(0));
    EXPECT_EQ(count({kAnim, nameIs("itemDrop0")}), 0u);
}

TEST_F(CakeMakingTest, TheTopStripSendsTheItemHomeEvenWhenTheFingerGoesOnToTheBowl) {
    startAtIntro();
    Vec2 home = cm()->itemHome(0);
    touch(Phase::Began, centre(cm()->item(0)));
    touch(Phase::Moved, {100, 540});  // the item's top edge reaches the strip
    EXPECT_TRUE(cm()->touchLocked());
    EXPECT_FALSE(cm()->itemDragging(0));
    step(3);
    touch(Phase::Moved, centre(cm()->bowlDummy()));  // the touch stays claimed but moves nothing
    touch(Phase::Ended, centre(cm()->bowlDummy()));
    EXPECT_EQ(count({kAnim, nameIs("itemDrop0")}), 0u);
    step(10);
    EXPECT_EQ(cm()->item(0)->position(), home);
    EXPECT_TRUE(cm()->itemActive(0));
    EXPECT_FALSE(cm()->touchLocked());
}

TEST_F(CakeMakingTest, AnItemTouchingBothStripAndBowlGoesHome) {
    startAtIntro();
    // A bowl tall enough to reach the strip, so that one move can touch both.
    cm()->bowlDummy()->setContentSize({200, 1000});
    touch(Phase::Began, centre(cm()->item(0)));
    touch(Phase::Moved, {300, 560});
    EXPECT_TRUE(cm()->touchLocked());
    EXPECT_TRUE(cm()->itemActive(0));
    EXPECT_EQ(count({kAnim, nameIs("itemDrop0")}), 0u);
}

TEST_F(CakeMakingTest, TheDropHappensWhileTheFingerIsDownAndTheReleaseDoesNothingMore) {
    startAtIntro();
    Vec2 bowl = centre(cm()->bowlDummy());
    touch(Phase::Began, centre(cm()->item(0)));
    touch(Phase::Moved, {bowl.x, bowl.y + 120});  // close, boxes apart
    EXPECT_TRUE(cm()->itemDragging(0));
    Vec2 p{bowl.x, bowl.y + 100};  // the boxes now share an edge region
    touch(Phase::Moved, p);
    EXPECT_FALSE(cm()->itemActive(0));
    EXPECT_FALSE(cm()->itemDragging(0));
    EXPECT_EQ(count({kAnim, nameIs("itemDrop0"), kOnce}), 1u);
    touch(Phase::Moved, {700, 300});
    touch(Phase::Ended, {700, 300});
    EXPECT_FALSE(cm()->touchLocked());
    step(15);
    EXPECT_EQ(cm()->item(0)->position(), p);  // left where the finger dropped it
}

TEST_F(CakeMakingTest, ATouchOnAnItemNotHintedOnlyMovesTheTrail) {
    startAtIntro();
    size_t mark = trace_.size();
    Vec2 p = centre(cm()->item(1));
    Vec2 before = cm()->item(1)->position();
    touch(Phase::Began, p);
    EXPECT_TRUE(cm()->trailEmitter()->isActive());
    EXPECT_EQ(cm()->trailEmitter()->position(), p);
    touch(Phase::Moved, {500, 300});  // the touch was claimed: its moves reach the scene
    EXPECT_EQ(cm()->trailEmitter()->position(), Vec2(500, 300));
    touch(Phase::Ended, {500, 300});
    EXPECT_FALSE(cm()->trailEmitter()->isActive());
    EXPECT_EQ(cm()->item(1)->position(), before);
    EXPECT_EQ(count({kEffect, fileIs("sounds/selection.mp3")}, mark), 0u);
    EXPECT_TRUE(flavourAnims(mark).empty());
}

TEST_F(CakeMakingTest, TheSceneTouchLockDoesNotBlockTheActivity) {
    startAtIntro();
    write(keys::touchState, false);
    tapNode(cm()->item(0));
    EXPECT_EQ(count({kAnim, nameIs("itemEmpty0")}), 1u);
}

// ---------------------------------------------------------------- the oven

TEST_F(CakeMakingTest, TheOvenOpensOnTheFirstTapAndBakesOnTheSecondOnTime) {
    startAtIntro(5);
    reachOven();
    Node* oven = cm()->item(9);

    size_t mark = trace_.size();
    long f = frame();
    tapNode(oven);
    EXPECT_EQ(frameOf({kAnim, nameIs("DoorOpen"), kOnce}, mark), f);
    EXPECT_EQ(frameOf({kEffect, fileIs("sounds/Microwavedoorclose.mp3"), kOnce}, mark), f);
    EXPECT_FALSE(cm()->itemActive(9));
    // Taps during the door sequence do nothing.
    for (int i = 0; i < 3; ++i) {
        step(35);
        tapNode(oven);
    }
    stepUntil([&] { return cm()->itemActive(9); });
    EXPECT_EQ(frame() - 1, f + after(4));
    EXPECT_EQ(bursts_.back(), f + after(2));
    EXPECT_EQ(frameOf({kEffect, "sounds/Exp/"}, mark), f + after(4));
    EXPECT_EQ(frameOf({kAnim, nameIs("OvenButtonAni"), kLooped}, mark), f + after(4));
    EXPECT_EQ(cm()->ovenState(), 1);
    EXPECT_EQ(flavourAnims(mark), (std::vector<std::string>{"DoorOpen", "OvenButtonAni"}));

    mark = trace_.size();
    f = frame();
    tapNode(oven);
    EXPECT_EQ(frameOf({kAnim, nameIs("OvenRun"), kOnce}, mark), f);
    EXPECT_EQ(frameOf({kEffect, fileIs("sounds/MicrowaveSounds.mp3"), kOnce}, mark), f);
    stepTo(f + after(6.3333));
    EXPECT_EQ(frameOf({"\"ev\":\"effect_stop_all\""}, mark), f + after(3));
    EXPECT_EQ(frameOf({kEffect, fileIs("sounds/Microwavedoorclose.mp3"), kOnce}, mark), f + after(3.3333));
    EXPECT_EQ(frameOf({kEffect, "sounds/Exp/"}, mark), f + after(4.3333));
    EXPECT_EQ(bursts_.back(), f + after(4.3333));
    EXPECT_EQ(cm()->nextButton()->numberOfRunningActions(), 1u);

    // After the bake the oven never answers again.
    mark = trace_.size();
    step(60);
    tapNode(oven);
    step(200);
    EXPECT_TRUE(flavourAnims(mark).empty());
    EXPECT_EQ(count({kEffect, fileIs("sounds/selection.mp3")}, mark), 0u);
    EXPECT_EQ(cm()->ovenState(), 1);
}

// ---------------------------------------------------------------- frame buttons

TEST_F(CakeMakingTest, HomeLeavesForTheFlavourSelectionAndCancelsThePendingReaction) {
    startAtIntro();
    drop(0);
    step(5);
    size_t mark = trace_.size();
    tapNode(cm()->homeButton());
    EXPECT_EQ(count({"\"ev\":\"store\"", "\"key\":\"touchState\"", "\"value\":false"}, mark), 1u);
    EXPECT_EQ(count({"\"ev\":\"effect_stop_all\""}, mark), 1u);
    EXPECT_EQ(count({kEffect, fileIs("sounds/selection.mp3")}, mark), 1u);
    step(300);
    EXPECT_TRUE(sceneEntered("GamePlaySceneCakeSelection"));
    EXPECT_EQ(count({kEffect, fileIs("sounds/suger-pouring.mp3")}), 0u);
    EXPECT_EQ(count({kAnim, nameIs("itemAni1")}), 0u);
}

TEST_F(CakeMakingTest, NextGoesOnToShoppingAndPendingStepsStillRunDuringTheFade) {
    startAtIntro();
    drop(0);
    long d = drop(1);
    size_t mark = trace_.size();
    tapNode(cm()->nextButton());
    EXPECT_EQ(count({"\"ev\":\"store\"", "\"key\":\"touchState\"", "\"value\":false"}, mark), 1u);
    step(20);
    EXPECT_EQ(frameOf({kEffect, fileIs("sounds/egg-crack.mp3")}), d + after(0.3333));
    EXPECT_TRUE(sceneEntered("GamePlaySceneShopping"));
}

TEST_F(CakeMakingTest, ALoopStartedDuringTheFadeStopsWithTheScene) {
    startAtIntro();
    long d = drop(0);
    step(5);
    tapNode(cm()->nextButton());
    stepTo(d + after(0.5));
    auto loops = find({kEffect, fileIs("sounds/suger-pouring.mp3"), kLooped});
    ASSERT_EQ(loops.size(), 1u);
    auto line = json::parse(trace_[loops[0]]);
    EXPECT_EQ(line["f"].get<long>(), d + after(0.5));  // the fade is still running
    unsigned id = line["id"].get<unsigned>();
    EXPECT_TRUE(audio().effectActive(id));
    step(30);
    ASSERT_TRUE(sceneEntered("GamePlaySceneShopping"));
    EXPECT_FALSE(audio().effectActive(id));
    // The trace shows the loop ending when the scene goes, by its id, once.
    auto stops = find({"\"ev\":\"effect_stop\"", "\"id\":" + std::to_string(id) + "}"});
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(json::parse(trace_[stops[0]])["f"].get<long>(), d + 5 + after(0.5)) << "at the end of the fade";
}

TEST_F(CakeMakingTest, TheFrameButtonsAnswerBeforeTheIntro) {
    const std::vector<std::pair<bool, std::string>> cases = {{true, "GamePlaySceneCakeSelection"},
                                                             {false, "GamePlaySceneShopping"}};
    for (const auto& [home, target] : cases) {
        SCOPED_TRACE(target);
        restartEngine();
        start();
        step(3);
        tapNode(home ? static_cast<Node*>(cm()->homeButton()) : cm()->nextButton());
        step(20);
        EXPECT_TRUE(sceneEntered(target));
    }
}

// ---------------------------------------------------------------- the script

// The script plays the activity from launch in the runner, as a person would with a finger.
TEST(CakeMakingScript, TheRunnerPlaysTheScriptFromLaunchToTheBakedCake) {
    auto r = cakegame_run::run(std::string("run ") + CAKE_TEST_DIR + "/scripts/cake_making.txt --trace -");
    ASSERT_EQ(r.status, 0) << r.tail();

    std::vector<std::string> story;
    auto lines = cakegame_run::traceLines(r.out);
    for (const auto& j : lines)
        if (j["ev"] == "anim" && j["file"] == "CakeMakingApple.csb") story.push_back(j["name"]);
    auto scenes = cakegame_run::fieldOf(lines, "scene", "name");
    auto sounds = cakegame_run::fieldOf(lines, "effect", "file");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back(), "GamePlaySceneCakeMaking");
    std::vector<std::string> drops;
    for (const auto& a : story)
        if (a.rfind("itemDrop", 0) == 0) drops.push_back(a);
    EXPECT_EQ(drops, (std::vector<std::string>{"itemDrop0", "itemDrop1", "itemDrop2", "itemDrop3", "itemDrop4",
                                               "itemDrop5", "itemDrop6", "itemDrop7", "itemDrop8"}));
    ASSERT_FALSE(story.empty());
    EXPECT_EQ(story.back(), "OvenRun");
    // The bake ran through: the door's sound after the oven's hum, then the last praise.
    auto hum = std::find(sounds.begin(), sounds.end(), "sounds/MicrowaveSounds.mp3");
    ASSERT_NE(hum, sounds.end());
    auto door = std::find(hum, sounds.end(), "sounds/Microwavedoorclose.mp3");
    ASSERT_NE(door, sounds.end());
    EXPECT_NE(std::find_if(door, sounds.end(), [](const std::string& f) { return f.rfind("sounds/Exp/", 0) == 0; }),
              sounds.end());
}

}  // namespace

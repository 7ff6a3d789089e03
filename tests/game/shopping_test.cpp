// The shopping activity played through touches: the eighteen purchases and their timings, the coin,
// touches that must be ignored, releases that send a good home, the frame buttons and the entrance.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/Shopping.h"
#include "game/assets/RequiredAssets.h"
#include "game/common/Keys.h"
#include "tests/support/Files.h"
#include "tests/support/GameFixture.h"
#include "tests/tools/RunCakegame.h"

using namespace stage;
using namespace cake;
using Phase = EventDispatcher::TouchPhase;

namespace {

// Frames from an action started between frames to the frame its wait of s seconds fires in: the first
// step takes no time, in the next frame.
int after(double s) { return 1 + static_cast<int>(std::lround(s * 30)); }

bool near(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 0.5f && std::fabs(a.y - b.y) < 0.5f; }

class ShoppingTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        observeStore();
        for (auto& d : assetSearchPaths()) Engine::get().files().addSearchPath(d);
        Engine::get().director().runWithScene(GamePlaySceneShopping::createScene());
        shop = dynamic_cast<GamePlaySceneShopping*>(layer());
        ASSERT_NE(shop, nullptr);
        ASSERT_NE(shop->trolleyNode(), nullptr);
        ASSERT_NE(shop->coinNode(), nullptr);
        for (int i = 0; i < GamePlaySceneShopping::kItemCount; ++i) ASSERT_NE(shop->item(i), nullptr) << i;
    }

    void intro() { frames(after(1)); }
    Vec2 itemAt(int i) { return centre(shop->item(i)); }
    Vec2 trolley() { return centre(shop->trolleyNode()); }
    size_t anims(const std::string& name) const { return count({"\"ev\":\"anim\"", "\"name\":\"" + name + "\""}); }
    size_t effects(const std::string& file) const { return count({"\"ev\":\"effect\"", "\"file\":\"" + file}); }
    size_t scenes(const std::string& name) const { return count({"\"ev\":\"scene\"", "\"" + name + "\""}); }

    // Picks item k up and moves the finger straight over the trolley: the drop happens on that move.
    void dropInto(int k) {
        touch(Phase::Began, itemAt(k));
        touch(Phase::Moved, trolley());
        touch(Phase::Ended, trolley());
    }
    // Buys the items before k, each as soon as it is offered.
    void buyUpTo(int k) {
        for (int i = 0; i < k; ++i) {
            ASSERT_TRUE(shop->itemActive(i)) << i;
            dropInto(i);
            ASSERT_TRUE(runUntil([&] { return shop->itemActive(i + 1); }, 200) > 0) << i;
        }
    }
    // Runs frames until the condition holds; the number of frames it took, or -1.
    int runUntil(const std::function<bool()>& done, int limit) {
        for (int n = 1; n <= limit; ++n) {
            frames(1);
            if (done()) return n;
        }
        return -1;
    }
    // Records, for each named condition, the first frame (counted from now) at which it holds.
    struct Watch {
        const char* name;
        std::function<bool()> holds;
        int at = -1;
    };
    void watch(std::vector<Watch>& w, int n) {
        for (int f = 1; f <= n; ++f) {
            frames(1);
            for (auto& x : w)
                if (x.at < 0 && x.holds()) x.at = f;
        }
    }

    GamePlaySceneShopping* shop = nullptr;
};

TEST_F(ShoppingTest, EntranceShowsTheInterstitialAndHoldsEverythingUntilTheIntro) {
    EXPECT_EQ(effects("sounds/startSP.mp3"), 1u);
    EXPECT_EQ(count({"\"ev\":\"host\"", "\"method\":\"loadAd\"", "\"arg\":2"}), 1u);
    EXPECT_EQ(anims("Breathing"), 1u);
    EXPECT_EQ(anims("Handpointerindi"), 1u);
    EXPECT_FALSE(shop->handPointer()->isVisible());
    EXPECT_FALSE(shop->starMarker()->isVisible());
    frames(5);
    EXPECT_EQ(count({"\"ev\":\"host\"", "\"method\":\"showAd\"", "\"arg\":2"}), 1u);
    EXPECT_EQ(shop->overlay(), nullptr);
    // The overlay's flags first (entering), then the exit dialog's unlock, then the overlay's closing.
    EXPECT_EQ(storeWrites(),
              (std::vector<std::string>{"BigBannerload=false", "isOnLoading=true", "load=1", "touchState=true",
                                        "isOnLoading=false", "BigBannerload=true"}));

    frames(after(1) - 1 - 5);
    EXPECT_FALSE(shop->itemActive(0));
    frames(1);
    EXPECT_TRUE(shop->itemActive(0));
    EXPECT_TRUE(shop->starMarker()->isVisible());
    EXPECT_TRUE(near(shop->starMarker()->position(), shop->itemHome(0)));
}

// The whole activity: each good in order, with the frames at which its sequence's steps come, then the coin.
TEST_F(ShoppingTest, EighteenGoodsThenTheCoinWithTheirTimings) {
    intro();
    for (int k = 0; k < GamePlaySceneShopping::kItemCount; ++k) {
        SCOPED_TRACE("item " + std::to_string(k));
        for (int i = 0; i < GamePlaySceneShopping::kItemCount; ++i) ASSERT_EQ(shop->itemActive(i), i == k) << i;
        EXPECT_TRUE(shop->starMarker()->isVisible());
        EXPECT_TRUE(near(shop->starMarker()->position(), shop->itemHome(k)));

        size_t selections = effects("sounds/selection.mp3");
        touch(Phase::Began, itemAt(k));
        EXPECT_EQ(effects("sounds/selection.mp3"), selections + 1);
        EXPECT_TRUE(shop->itemDragging(k));
        EXPECT_TRUE(shop->handPointer()->isVisible());
        EXPECT_FALSE(shop->starMarker()->isVisible());

        size_t completions = effects("sounds/completion.mp3");
        touch(Phase::Moved, trolley());
        touch(Phase::Ended, trolley());
        EXPECT_FALSE(shop->item(k)->isVisible());
        EXPECT_FALSE(shop->itemActive(k));
        EXPECT_FALSE(shop->handPointer()->isVisible());
        EXPECT_EQ(count({"\"file\":\"ShoppingTrolee.csb\"", "\"name\":\"itemDrop" + std::to_string(k) + "\""}), 1u);
        EXPECT_EQ(effects("sounds/completion.mp3"), completions + 1);

        size_t praises = effects("sounds/Exp/"), mainAnis = anims("MainAni"), walks = anims("GirlMoveBack");
        bool last = k == GamePlaySceneShopping::kItemCount - 1;
        std::vector<Watch> w = {
            {"reward",
             [&] {
                 return effects("sounds/Exp/") > praises && anims("MainAni") > mainAnis &&
                        shop->celebrationEmitter()->isActive();
             }},
            {"offer", [&] { return last ? shop->coinActive() : shop->itemActive(k + 1); }},
            {"walk back", [&] { return anims("GirlMoveBack") > walks; }},
        };
        watch(w, after(5));
        EXPECT_EQ(w[0].at, after(1));
        int offer = k == 5 ? after(1 + 2 + 1.3333) : last ? after(1 + 2 + 1) : after(1 + 2);
        EXPECT_EQ(w[1].at, offer);
        EXPECT_EQ(w[2].at, k == 5 ? after(1 + 2) : -1);
        EXPECT_EQ(effects("sounds/Exp/"), praises + 1);
    }
    EXPECT_EQ(count({"\"name\":\"Handindi\"", "\"loop\":true"}), 1u);

    // Paying: the coin moves at once, the girl celebrates a second later, the next button wobbles from 3 s.
    Vec2 nextHome = shop->nextButton()->position();
    size_t completions = effects("sounds/completion.mp3"), mainAnis = anims("MainAni");
    tap(centre(shop->coinNode()).x, centre(shop->coinNode()).y);
    EXPECT_EQ(anims("CoinMoveOnTable"), 1u);
    EXPECT_EQ(effects("sounds/completion.mp3"), completions + 1);
    EXPECT_FALSE(shop->coinActive());
    std::vector<Watch> w = {
        {"celebration", [&] { return anims("MainAni") > mainAnis && shop->celebrationEmitter()->isActive(); }},
        {"wobble", [&] { return !near(shop->nextButton()->position(), nextHome); }},
    };
    watch(w, after(3) + 30);
    EXPECT_EQ(w[0].at, after(1));
    EXPECT_GT(w[1].at, after(3));
    // One second into the wobble the button is 15 points to the right, one more and it is back.
    EXPECT_TRUE(near(shop->nextButton()->position(), nextHome + Vec2(15, 0)));
    frames(30);
    EXPECT_TRUE(near(shop->nextButton()->position(), nextHome));

    // A second tap on the coin pays nothing more.
    tap(centre(shop->coinNode()).x, centre(shop->coinNode()).y);
    frames(after(3));
    EXPECT_EQ(anims("CoinMoveOnTable"), 1u);
    EXPECT_EQ(anims("MainAni"), mainAnis + 1);
}

// Touches that must change nothing but the trail, whatever follows them.
class ShoppingIgnoredTest;
struct IgnoredCase {
    const char* name;
    int bought;  // items bought first (-1: not even the intro)
    std::function<Vec2(ShoppingIgnoredTest*)> where;
};

void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name; }

class ShoppingIgnoredTest : public ShoppingTest, public testing::WithParamInterface<IgnoredCase> {
public:
    Vec2 at(int i) { return itemAt(i); }
    Vec2 coin() { return centre(shop->coinNode()); }
};

TEST_P(ShoppingIgnoredTest, OnlyTheTrailAnswers) {
    const IgnoredCase& c = GetParam();
    if (c.bought >= 0) {
        intro();
        buyUpTo(c.bought);
    }
    bool starShown = shop->starMarker()->isVisible();
    size_t selections = effects("sounds/selection.mp3"), drops = count({"\"name\":\"itemDrop"});
    Vec2 p = c.where(this);
    touch(Phase::Began, p);
    EXPECT_TRUE(shop->trailEmitter()->isActive());
    EXPECT_TRUE(near(shop->trailEmitter()->position(), p));
    // Dragging from there over the trolley buys nothing.
    touch(Phase::Moved, trolley());
    touch(Phase::Ended, trolley());
    EXPECT_EQ(shop->starMarker()->isVisible(), starShown);
    EXPECT_FALSE(shop->handPointer()->isVisible());
    EXPECT_FALSE(shop->touchLocked());
    frames(after(4));
    EXPECT_EQ(effects("sounds/selection.mp3"), selections);
    EXPECT_EQ(count({"\"name\":\"itemDrop"}), drops);
    EXPECT_EQ(anims("CoinMoveOnTable"), 0u);
    for (int i = 0; i < GamePlaySceneShopping::kItemCount; ++i) {
        EXPECT_FALSE(shop->itemDragging(i)) << i;
        if (shop->item(i)->isVisible()) {
            EXPECT_TRUE(near(shop->item(i)->position(), shop->itemHome(i))) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shopping, ShoppingIgnoredTest,
    testing::Values(IgnoredCase{"MarkedItemBeforeTheIntro", -1, [](ShoppingIgnoredTest* t) { return t->at(0); }},
                    IgnoredCase{"UnmarkedItem", 0, [](ShoppingIgnoredTest* t) { return t->at(1); }},
                    IgnoredCase{"LaterItem", 2, [](ShoppingIgnoredTest* t) { return t->at(17); }},
                    IgnoredCase{"BoughtItemsPlace", 2, [](ShoppingIgnoredTest* t) { return t->at(1); }},
                    IgnoredCase{"CoinBeforeTheEnd", 3, [](ShoppingIgnoredTest* t) { return t->coin(); }}),
    [](const testing::TestParamInfo<IgnoredCase>& i) { return std::string(i.param.name); });

// A picked-up item that is not bought glides home in 0.3 s, and touches wait for it.
class ShoppingReleaseTest;
struct ReleaseCase {
    const char* name;
    int item;
    // After the pick-up, until the item starts home; returns whether the finger is still down.
    std::function<bool(ShoppingReleaseTest*, Vec2 home, Vec2 trolley)> gesture;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class ShoppingReleaseTest : public ShoppingTest, public testing::WithParamInterface<ReleaseCase> {
public:
    void press(Phase phase, Vec2 p) { touch(phase, p); }
    GamePlaySceneShopping* shopping() { return shop; }
};

TEST_P(ShoppingReleaseTest, ItemGoesHomeAndIsOfferedAgain) {
    const ReleaseCase& c = GetParam();
    intro();
    buyUpTo(c.item);
    const int k = c.item;
    Node* tray = shop->trayOf(k);
    Vec2 home = shop->itemHome(k);
    size_t drops = count({"\"name\":\"itemDrop"});

    touch(Phase::Began, itemAt(k));
    if (tray) {
        EXPECT_FALSE(tray->isVisible());
    }
    bool fingerDown = c.gesture(this, home, trolley());
    Vec2 from = shop->item(k)->position();
    ASSERT_TRUE(shop->touchLocked());
    EXPECT_FALSE(shop->itemDragging(k));
    EXPECT_FALSE(shop->handPointer()->isVisible());
    if (fingerDown) {
        // The finger that is still down moves nothing any more, and its release sends nothing home again.
        Vec2 was = shop->item(k)->position();
        touch(Phase::Moved, trolley());
        EXPECT_EQ(shop->item(k)->position(), was);
        EXPECT_EQ(count({"\"name\":\"itemDrop"}), drops);
    }

    // A straight glide of 0.3 s: 7 of its 9 frames done.
    frames(after(0.3) - 2);
    EXPECT_TRUE(near(shop->item(k)->position(), from + (home - from) * (7.f / 9.f)));
    if (fingerDown) touch(Phase::Ended, trolley());
    // While the item travels a tap on its home is refused.
    size_t selections = effects("sounds/selection.mp3");
    tap(home.x, home.y);
    EXPECT_EQ(effects("sounds/selection.mp3"), selections);
    frames(1);
    EXPECT_TRUE(shop->touchLocked());
    EXPECT_FALSE(shop->starMarker()->isVisible());
    frames(1);
    EXPECT_FALSE(shop->touchLocked());
    EXPECT_TRUE(near(shop->item(k)->position(), home));
    EXPECT_TRUE(shop->starMarker()->isVisible());
    if (tray) {
        EXPECT_TRUE(tray->isVisible());
    }
    EXPECT_TRUE(shop->itemActive(k));

    // It can be bought after all.
    dropInto(k);
    EXPECT_EQ(anims("itemDrop" + std::to_string(k)), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Shopping, ShoppingReleaseTest,
    testing::Values(ReleaseCase{"TappedWithoutMoving", 0,
                                [](ShoppingReleaseTest* t, Vec2 home, Vec2) {
                                    t->press(Phase::Ended, home);
                                    return false;
                                }},
                    ReleaseCase{"ReleasedHalfWayWithItsTray", 3,
                                [](ShoppingReleaseTest* t, Vec2 home, Vec2 trolley) {
                                    Vec2 half = home + (trolley - home) * 0.5f;
                                    t->press(Phase::Moved, half);
                                    t->press(Phase::Ended, half);
                                    return false;
                                }},
                    ReleaseCase{"CancelledByTheSystem", 6,
                                [](ShoppingReleaseTest* t, Vec2 home, Vec2) {
                                    t->press(Phase::Moved, home + Vec2(40, -30));
                                    t->press(Phase::Cancelled, home + Vec2(40, -30));
                                    return false;
                                }},
                    // The strip sends the item home at once, with the finger still down.
                    ReleaseCase{"TouchingTheTopStrip", 1,
                                [](ShoppingReleaseTest* t, Vec2 home, Vec2) {
                                    t->press(Phase::Moved, Vec2(home.x, 560));
                                    return true;
                                }},
                    // The item's box covers the trolley's edge, but the finger is beside it: not a drop.
                    ReleaseCase{"ItemOverTheTrolleyFingerBeside", 2,
                                [](ShoppingReleaseTest* t, Vec2, Vec2 trolley) {
                                    GamePlaySceneShopping* s = t->shopping();
                                    Vec2 beside(s->trolleyNode()->boundingBox().minX() - 10, trolley.y);
                                    t->press(Phase::Moved, beside);
                                    EXPECT_TRUE(overlaps(s->item(2), s->trolleyNode()));
                                    t->press(Phase::Ended, beside);
                                    return false;
                                }}),
    [](const testing::TestParamInfo<ReleaseCase>& i) { return std::string(i.param.name); });

TEST_F(ShoppingTest, NextButtonGoesOnAtAnyMomentAndPendingStepsStillFire) {
    intro();
    dropInto(0);
    frames(20);
    size_t praises = effects("sounds/Exp/");
    Vec2 next = shop->nextButton()->position();
    size_t writes = storeWrites().size();
    tap(next.x, next.y);
    // Locked for the change; the next scene's exit dialog unlocks it as it enters.
    auto w = storeWrites();
    ASSERT_GE(w.size(), writes + 2);
    EXPECT_EQ(w[writes], "touchState=false");
    EXPECT_EQ(w.back(), "touchState=true");
    EXPECT_EQ(count({"\"ev\":\"effect_stop_all\""}), 1u);
    EXPECT_EQ(scenes("GamePlaySceneCupCakeMaking"), 1u);
    // The purchase's reward is 11 frames away and the fade lasts 15: it still comes.
    frames(after(1) - 20);
    EXPECT_EQ(effects("sounds/Exp/"), praises + 1);
    frames(30);
    EXPECT_NE(dynamic_cast<GamePlaySceneCupCakeMaking*>(layer()), nullptr);
}

TEST_F(ShoppingTest, NextButtonAnswersBeforeTheIntro) {
    Vec2 next = shop->nextButton()->position();
    tap(next.x, next.y);
    EXPECT_EQ(scenes("GamePlaySceneCupCakeMaking"), 1u);
    EXPECT_EQ(effects("sounds/selection.mp3"), 1u);
}

TEST_F(ShoppingTest, HomeLeavesHalfASecondLaterAndTouchesWorkMeanwhile) {
    intro();
    Vec2 home = shop->homeButton()->position();
    tap(home.x, home.y);
    EXPECT_FALSE(read(keys::touchState));
    frames(5);
    tap(home.x, home.y);  // a second delayed step: the first to fire stops it
    // The scene still answers: the marked item can be picked up.
    touch(Phase::Began, itemAt(0));
    EXPECT_TRUE(shop->itemDragging(0));
    frames(after(0.5) - 1 - 5);
    EXPECT_EQ(scenes("GamePlaySceneCakeSelection"), 0u);
    frames(1);
    EXPECT_EQ(scenes("GamePlaySceneCakeSelection"), 1u);
    frames(after(1));
    EXPECT_EQ(scenes("GamePlaySceneCakeSelection"), 1u);
    EXPECT_EQ(count({"\"ev\":\"effect_stop_all\""}), 1u);
}

// The script under tests/scripts, the shopping part (after its marker line) played in-process with the
// runner's meaning of each command.
class ShoppingScriptTest : public ShoppingTest {
protected:
    static std::string scriptText() {
        return testsupport::readFile(std::string(CAKE_TEST_DIR) + "/scripts/shopping.txt");
    }
    Node* findNode(const std::string& path) {
        Node* n = nullptr;
        std::stringstream parts(path);
        for (std::string name; std::getline(parts, name, '/');)
            n = n ? n->getChildByName(name) : scene()->findDescendant(name);
        return n;
    }
    void drag(Vec2 from, Vec2 to, double seconds) {
        touch(Phase::Began, from);
        int n = std::max(1, static_cast<int>(std::lround(seconds * 30)));
        for (int i = 1; i <= n; ++i) {
            touch(Phase::Moved, from + (to - from) * (static_cast<float>(i) / n));
            frames(1);
        }
        touch(Phase::Ended, to);
    }
    void run(const std::string& line) {
        std::stringstream words(line.substr(0, line.find('#')));
        std::string cmd;
        if (!(words >> cmd)) return;
        SCOPED_TRACE(line);
        auto nodeCentre = [&](const std::string& path) {
            Node* n = findNode(path);
            EXPECT_NE(n, nullptr) << path;
            return n ? centre(n) : Vec2();
        };
        if (cmd == "wait") {
            double s;
            words >> s;
            frames(static_cast<int>(std::lround(s * 30)));
        } else if (cmd == "tap-node") {
            std::string a;
            words >> a;
            Vec2 p = nodeCentre(a);
            tap(p.x, p.y);
        } else if (cmd == "drag-node") {
            std::string a, b;
            double s = 0.5;
            words >> a >> b >> s;
            drag(nodeCentre(a), nodeCentre(b), s);
        } else {
            ADD_FAILURE() << "the shopping part uses only wait, tap-node and drag-node";
        }
    }
};

TEST_F(ShoppingScriptTest, ScriptPlaysTheActivityToItsEnd) {
    std::stringstream lines(scriptText());
    bool inShop = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("# shopping", 0) == 0) inShop = true;
        else if (inShop) run(line);
    }
    ASSERT_TRUE(inShop) << "no '# shopping' line in the script";
    for (int k = 0; k < GamePlaySceneShopping::kItemCount; ++k)
        EXPECT_EQ(anims("itemDrop" + std::to_string(k)), 1u) << k;
    EXPECT_EQ(anims("CoinMoveOnTable"), 1u);
    EXPECT_FALSE(shop->coinActive());
}

// The same script through the runner, from launch, by the screens before the shopping.
TEST(ShoppingRunnerTest, ScriptReachesTheShoppingAndPays) {
    auto r = cakegame_run::run(std::string("run ") + CAKE_TEST_DIR + "/scripts/shopping.txt --trace -");
    ASSERT_EQ(r.status, 0) << r.tail();
    auto lines = cakegame_run::traceLines(r.out);
    EXPECT_EQ(cakegame_run::fieldOf(lines, "scene", "name"),
              (std::vector<std::string>{"Splash", "MainMenu", "GamePlaySceneCakeSelection", "GamePlayScenceSelection",
                                        "GamePlaySceneShopping"}));
    auto anims = cakegame_run::fieldOf(lines, "anim", "name");
    for (int k = 0; k < GamePlaySceneShopping::kItemCount; ++k)
        EXPECT_EQ(std::count(anims.begin(), anims.end(), "itemDrop" + std::to_string(k)), 1) << k;
    EXPECT_EQ(std::count(anims.begin(), anims.end(), "CoinMoveOnTable"), 1);
}

}  // namespace

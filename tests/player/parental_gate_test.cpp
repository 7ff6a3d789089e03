// The parental gate in front of the links out of the game: an adult passes it, nothing else does, and with
// the gate off (as built) the links open at once.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/scene/Scene.h"
#include "game/common/BuildSettings.h"
#include "game/common/Keys.h"
#include "game/screens/MainMenu.h"
#include "game/screens/ParentalGate.h"
#include "game/screens/TavloPolicy.h"
#include "tests/support/GameFixture.h"

using namespace stage;
using namespace cake;
using Phase = stage::EventDispatcher::TouchPhase;

namespace {

// Each test starts on a settled main menu launched with the gate on. The helpers look the menu and
// the gate up again on every call, so a test never holds a pointer to a gate that has since
// closed.
class ParentalGateTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        buildSettings().parentalGate = true;
        launch();
        // The menu can already be the current layer while its transition is still running, so both
        // conditions are awaited. The cap of 400 frames makes a launch that never reaches the menu
        // fail at the assert below instead of looping forever.
        for (int i = 0; i < 400 && (!menu() || Engine::get().director().inTransition()); ++i) frames(1);
        ASSERT_NE(menu(), nullptr);
        frames(30);  // the buttons have come in
    }
    void TearDown() override {
        // The settings outlive the test, so the gate is switched off again for whichever test runs
        // next.
        buildSettings().parentalGate = false;
        GameFixture::TearDown();
    }
    MainMenu* menu() { return dynamic_cast<MainMenu*>(layer()); }
    // Null means "not open", whether the node is absent or still in the scene but closed. Tests
    // can therefore compare with nullptr right after a close.
    ParentalGate* gate() {
        Node* n = scene() ? scene()->findDescendant("parentalGate") : nullptr;
        auto* g = dynamic_cast<ParentalGate*>(n);
        return g && g->isOpen() ? g : nullptr;
    }
    Vec2 rateUs() { return menu()->menuNode()->getChildByName("RateUs")->worldBoundingBox().center(); }
    // Gives the first index whose being right equals `right`: true finds the right answer, false
    // the first wrong one, and -1 means no match. The gate must be open, as its pointer is used
    // unchecked.
    int answerIndex(bool right) {
        for (int i = 0; i < ParentalGate::kAnswers; ++i)
            if ((gate()->answerValue(i) == gate()->rightAnswer()) == right) return i;
        return -1;
    }
    // Holds a point for `seconds` of game time, then lets go.
    void hold(Vec2 p, double seconds) {
        touch(Phase::Began, p);
        // The parameter hides the fixture's method of the same name, hence `this->`.
        this->seconds(seconds);
        touch(Phase::Ended, p);
    }
};

TEST_F(ParentalGateTest, AnAdultHoldingTheRightAnswerForThreeSecondsOpensThePage) {
    tap(rateUs().x, rateUs().y);
    ASSERT_NE(gate(), nullptr);
    EXPECT_TRUE(events("url").empty());
    int right = answerIndex(true);
    ASSERT_GE(right, 0);
    // Four different answers, one of them right.
    for (int i = 0; i < ParentalGate::kAnswers; ++i)
        for (int j = i + 1; j < ParentalGate::kAnswers; ++j)
            EXPECT_NE(gate()->answerValue(i), gate()->answerValue(j));
    // Kept in a variable because the last release below needs the point after the gate has closed,
    // when gate() is null.
    Vec2 p = centre(gate()->answerButton(right));
    // Let go too early: nothing, and the gate stays.
    hold(p, 2.5);
    EXPECT_TRUE(events("url").empty());
    ASSERT_NE(gate(), nullptr);
    // Slide off the button before the end: nothing either.
    touch(Phase::Began, p);
    // The finger is down for 2 + 2 = 4 seconds in all, longer than the hold needs, so only leaving
    // the button can explain that nothing opens. It also shows that holds do not add up: with the
    // earlier 2.5 seconds counted, these first 2 would already have passed three.
    seconds(2);
    touch(Phase::Moved, {p.x, p.y + 200});
    seconds(2);
    touch(Phase::Ended, {p.x, p.y + 200});
    EXPECT_TRUE(events("url").empty());
    ASSERT_NE(gate(), nullptr);

    touch(Phase::Began, p);
    // The page must open while the finger is still down; the release afterwards must not open a
    // second one.
    seconds(3.1);
    EXPECT_EQ(gate(), nullptr);
    ASSERT_EQ(events("url").size(), 1u);
    EXPECT_NE(events("url")[0].find(buildSettings().storePackageId), std::string::npos);
    touch(Phase::Ended, p);
    EXPECT_EQ(events("url").size(), 1u);
}

TEST_F(ParentalGateTest, AWrongAnswerCancelOrBackClosesItWithoutOpeningAnything) {
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    // The lambdas call gate() only when run. No gate is open yet while this table is built.
    const Way ways[] = {
        {"wrong answer", [&] { hold(centre(gate()->answerButton(answerIndex(false))), 3.1); }},
        {"cancel", [&] { tap(centre(gate()->cancelButton()).x, centre(gate()->cancelButton()).y); }},
        {"back key", [&] { key(6); }},
    };
    for (const Way& w : ways) {
        tap(rateUs().x, rateUs().y);
        ASSERT_NE(gate(), nullptr) << w.name;
        // The trace keeps growing over the three rounds, so the count is compared before and after
        // the close rather than with zero.
        size_t exitWrites = find({"\"key\":\"exitVisible\"", "true"}).size();
        w.close();
        frames(1);
        EXPECT_EQ(gate(), nullptr) << w.name;
        EXPECT_TRUE(events("url").empty()) << w.name;
        // The back key belonged to the gate: the exit dialog did not open under it.
        EXPECT_EQ(find({"\"key\":\"exitVisible\"", "true"}).size(), exitWrites) << w.name;
    }
}

TEST_F(ParentalGateTest, WhileOpenItSwallowsEveryTouchBeneathIt) {
    tap(rateUs().x, rateUs().y);
    ASSERT_NE(gate(), nullptr);
    // Counted once the gate is up, so a sound made by the tap that opened it does not matter.
    size_t effects = events("effect").size();
    Vec2 play = centre(menu()->playButton());
    tap(play.x, play.y);
    tap(rateUs().x, rateUs().y);
    frames(30);
    EXPECT_EQ(events("effect").size(), effects) << "the menu heard a touch under the gate";
    EXPECT_TRUE(find({"\"key\":\"callFromMain\""}).empty());
    EXPECT_NE(dynamic_cast<MainMenu*>(layer()), nullptr);
    EXPECT_TRUE(events("url").empty());
}

TEST_F(ParentalGateTest, ThePrivacyPageWaitsForTheGateAndTheFrameStaysUp) {
    auto panel = TavloPolicy::createTavloPolicy(nullptr, menu());
    ASSERT_NE(panel, nullptr);
    scene()->addChild(panel, 40);
    panel->showpolicyBg();
    ASSERT_NE(gate(), nullptr);
    EXPECT_TRUE(events("url").empty());
    hold(centre(gate()->answerButton(answerIndex(true))), 3.1);
    ASSERT_EQ(events("url").size(), 1u);
    EXPECT_NE(events("url")[0].find(buildSettings().privacyPolicyUrl), std::string::npos);
}

TEST_F(ParentalGateTest, OffAsBuiltTheStorePageOpensAtOnce) {
    // SetUp has already launched the menu with the gate on, so this passes only if the setting is
    // read at the tap, not when the menu is built.
    buildSettings().parentalGate = false;
    tap(rateUs().x, rateUs().y);
    EXPECT_EQ(gate(), nullptr);
    EXPECT_EQ(events("url").size(), 1u);
}

}  // namespace

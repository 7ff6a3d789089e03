// The activity frame's own edge cases, played on the flavour selection and the board: the board's locked
// intro, what a navigating touch still does, Leave against Go on for pending sequences, the scene touch
// lock that never blocks a scene, the flavour selection's entering flags and cancelled touches.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/actions/Action.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/Timeline.h"
#include "game/common/Keys.h"
#include "game/screens/exitMenu.h"
#include "tests/game/selection_scenes.h"

using namespace stage;
using namespace cake;

namespace {

using Selection = GamePlaySceneCakeSelection;
using Board = GamePlayScenceSelection;

class ActivityFrameTest : public testing_support::SelectionScenes {
protected:
    // The board as a child reaches it: a flavour, the 1 s wait, the fade. Returns it once the fade is over.
    Board* boardAfterItsFade() {
        auto* s = startChoosing();
        if (!s) return nullptr;
        tapNode(s->flavourButton(0));
        frames(31);
        if (settle() < 0) return nullptr;
        return running<Board>();
    }
};

TEST_F(ActivityFrameTest, TheBoardRefusesEveryTouchUntil3Point3333SecondsAfterItsFade) {
    Board* b = boardAfterItsFade();
    ASSERT_NE(b, nullptr);
    // Right after the fade the boards are still out of sight; they are in place well before the lock ends.
    struct Target {
        const char* name;
        std::function<Vec2()> at;
    };
    std::vector<Target> targets = {
        {"home", [&] { return centre(b->homeButton()); }},     {"Board1", [&] { return centre(b->boardButton(1)); }},
        {"Board2", [&] { return centre(b->boardButton(2)); }}, {"Board3", [&] { return centre(b->boardButton(3)); }},
        {"Board4", [&] { return centre(b->boardButton(4)); }}, {"nothing", [] { return Vec2(480, 600); }},
    };
    for (int wait : {0, 99}) {
        frames(wait);
        for (const auto& t : targets) {
            SCOPED_TRACE(std::string(t.name) + " after " + std::to_string(wait) + " frames");
            size_t m = mark();
            Vec2 p = t.at();
            touch(Phase::Began, p);
            EXPECT_FALSE(b->trailEmitter()->isActive());
            touch(Phase::Ended, p);
            EXPECT_TRUE(happenings(m).empty());
            ASSERT_FALSE(director().inTransition());  // a refused home would have started a fade
        }
    }
    frames(1);
    size_t m = mark();
    tapNode(b->homeButton());
    EXPECT_EQ(scenesSince(m), std::vector<std::string>{"MainMenu"});
}

// Every other scene answers its frame buttons at once: the flavour selection's home before its intro.
TEST_F(ActivityFrameTest, TheFlavourSelectionAnswersHomeBeforeItsIntro) {
    Selection* s = startSelection();
    ASSERT_NE(s, nullptr);
    size_t m = mark();
    tapNode(s->homeButton());
    EXPECT_EQ(scenesSince(m), std::vector<std::string>{"MainMenu"});
}

// A navigating touch still runs the rest of its handler (the trail restarts where it fell), but neither the
// rest of that touch nor any later one reaches the scene. The engine also holds input back during the fade,
// so the test lets input through again to see that the scene's own listeners are gone.
TEST_F(ActivityFrameTest, ANavigatingTouchFinishesItsHandlerThenNothingMoreArrives) {
    struct Case {
        const char* name;
        bool board;
        std::function<Node*(ActivityScene*)> button;
        const char* to;
    };
    std::vector<Case> cases = {
        {"selection home (Leave)", false, [](ActivityScene* a) { return a->homeButton(); }, "MainMenu"},
        {"board home (Leave)", true, [](ActivityScene* a) { return a->homeButton(); }, "MainMenu"},
        {"Board2 (Go on)", true, [](ActivityScene* a) { return static_cast<Board*>(a)->boardButton(2); },
         "GamePlaySceneShopping"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityScene* a = c.board ? static_cast<ActivityScene*>(startOpenBoard()) : startChoosing();
        ASSERT_NE(a, nullptr);
        size_t m = mark();
        Vec2 p = centre(c.button(a));
        touch(Phase::Began, p);
        EXPECT_EQ(scenesSince(m), std::vector<std::string>{c.to});
        EXPECT_TRUE(a->trailEmitter()->isActive());
        EXPECT_EQ(a->trailEmitter()->position(), p);

        Engine::get().events().setEnabled(true);
        size_t afterLeave = mark();
        touch(Phase::Ended, p);
        EXPECT_TRUE(a->trailEmitter()->isActive());  // the release never reached the old scene
        if (c.board) {
            // A later board leads nowhere: no cake making after home, no decoration after shopping.
            bool home = std::string(c.to) == "MainMenu";
            tapNode(static_cast<Board*>(a)->boardButton(home ? 1 : 4));
            for (const auto& name : scenesSince(afterLeave))
                EXPECT_TRUE(name != "GamePlaySceneCakeMaking" && name != "GamePlaySceneCakeDecoration") << name;
        } else {
            auto* s = static_cast<Selection*>(a);
            tapNode(s->flavourButton(2));
            EXPECT_FALSE(s->flavourTick(2)->isVisible());
            EXPECT_EQ(store().getInt("CakeSelection", 0), 0);
        }
        ASSERT_GE(settle(), 0);
        freshRun();
    }
}

// Leave stops every action of the layer, so a pending sequence never fires; Go on keeps it running
// through the fade.
TEST_F(ActivityFrameTest, LeaveDropsPendingSequencesGoOnKeepsThemThroughTheFade) {
    struct Case {
        const char* name;
        int board;  // 0: home
        bool fires;
    };
    for (Case c : {Case{"home (Leave)", 0, false}, Case{"Board1 (Go on)", 1, true}}) {
        SCOPED_TRACE(c.name);
        Board* b = startOpenBoard();
        ASSERT_NE(b, nullptr);
        bool fired = false, duringFade = false;
        b->runAction(sequence({wait(0.3), call([&] {
                                   fired = true;
                                   duringFade = director().inTransition();
                               })}));
        frames(2);
        tapNode(c.board ? static_cast<Node*>(b->boardButton(c.board)) : b->homeButton());
        ASSERT_TRUE(director().inTransition());
        ASSERT_GE(settle(), 0);
        EXPECT_EQ(fired, c.fires);
        EXPECT_EQ(duringFade, c.fires);
        freshRun();
    }
}

// "touchState" false makes only the sound button inert: cakes, boards and the back key still answer.
TEST_F(ActivityFrameTest, TheSceneTouchLockNeverBlocksTheScenesOwnTouches) {
    Selection* s = startChoosing();
    ASSERT_NE(s, nullptr);
    store().setBool("touchState", false);
    bool soundWas = s->soundOn();
    tapNode(s->soundItem());
    EXPECT_GT(s->soundItem()->numberOfRunningActions(), 0u);  // pressed: it bounces, and that is all
    EXPECT_EQ(s->soundOn(), soundWas);
    tapNode(s->flavourButton(4));
    EXPECT_EQ(store().getInt("CakeSelection", 0), 5);
    key(6);
    ASSERT_NE(s->exitDialog(), nullptr);
    EXPECT_TRUE(s->exitDialog()->isOpen());
    for (const auto& w : storeWrites()) EXPECT_NE(w.rfind("soundState=", 0), 0u) << w;

    freshRun();
    Board* b = startOpenBoard();
    ASSERT_NE(b, nullptr);
    store().setBool("touchState", false);
    size_t m = mark();
    tapNode(b->boardButton(2));
    EXPECT_EQ(scenesSince(m), std::vector<std::string>{"GamePlaySceneShopping"});
}

// The main menu's play button sets "callFromMain"; any other way in (an activity's home) leaves it false.
TEST_F(ActivityFrameTest, EnteringTheFlavourSelectionHandlesTheMainMenuFlag) {
    struct Case {
        const char* name;
        std::optional<bool> callFromMain;
        std::vector<std::string> writes;
    };
    std::vector<Case> cases = {
        {"from the main menu", true, {"callFromMain=false", "touchState=true"}},
        {"from an activity", false, {"isUnityAdCalled=true", "touchState=true"}},
        {"first run, never set", std::nullopt, {"isUnityAdCalled=true", "touchState=true"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.callFromMain) store().setBool("callFromMain", *c.callFromMain);
        trace_.clear();
        ASSERT_NE(startSelection(), nullptr);
        EXPECT_EQ(storeWrites(), c.writes);
        freshRun();
    }
}

// A touch the system cancels ends exactly like one the finger lifts.
TEST_F(ActivityFrameTest, ACancelledTouchBehavesLikeAnEndedOne) {
    struct Case {
        const char* name;
        bool board;
    };
    for (Case c : {Case{"flavour selection, on a cake", false}, Case{"board, on nothing", true}}) {
        SCOPED_TRACE(c.name);
        ActivityScene* a = c.board ? static_cast<ActivityScene*>(startOpenBoard()) : startChoosing();
        ASSERT_NE(a, nullptr);
        std::vector<std::vector<std::string>> afterEnd;
        for (Phase end : {Phase::Ended, Phase::Cancelled}) {
            // A fresh cake for each gesture, so that both choose one.
            int cake = end == Phase::Ended ? 1 : 2;
            Vec2 p = c.board ? Vec2(480, 600) : centre(static_cast<Selection*>(a)->flavourButton(cake));
            touch(Phase::Began, p);
            touch(Phase::Moved, {p.x + 5, p.y + 5});
            EXPECT_TRUE(a->trailEmitter()->isActive());
            size_t m = mark();
            touch(end, {p.x + 5, p.y + 5});
            EXPECT_FALSE(a->trailEmitter()->isActive());
            afterEnd.push_back(happenings(m));
        }
        EXPECT_EQ(afterEnd[0], afterEnd[1]);
        EXPECT_EQ(afterEnd[0], c.board ? std::vector<std::string>{} : std::vector<std::string>{"stop_all"});
        freshRun();
    }
}

}  // namespace

// The activity board, driven in-process: the two intro steps and their frames, each board leading to its
// activity, home, a touch that hits nothing; then the whole road from a flavour to an activity, in-process
// and as a runner script.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <ostream>

#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/Timeline.h"
#include "game/activities/CakeDecoration.h"
#include "game/activities/CakeMaking.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/Shopping.h"
#include "game/common/Keys.h"
#include "tests/game/selection_scenes.h"
#include "tests/tools/RunCakegame.h"

using namespace stage;
using namespace cake;

namespace {

using Board = GamePlayScenceSelection;

// Drives the board with touches and counted frames at 30 a second, and judges it by its own state
// and by the trace. A test takes a mark just before it acts, then reads what the trace gained
// since. startBoard gives a board whose intro is still to play, startOpenBoard one that already
// answers touches. Scene names reach the trace as a fade starts, so tests that look at the new
// scene itself call settle first.
class ActivityBoardTest : public testing_support::SelectionScenes {
protected:
    // A point of the board that no board covers, even at their largest in "ButtonAni".
    Vec2 clearPoint(Board* b) {
        // The point lies 10 to the right of Board1's right edge, halfway between Board1's lower
        // edge and Board3's upper edge. It follows the layout, so the loop below checks it against
        // each board.
        Rect one = b->boardButton(1)->boundingBox(), three = b->boardButton(3)->boundingBox();
        Vec2 p(one.maxX() + 10, (one.minY() + three.maxY()) / 2);
        for (int n = 1; n <= Board::kBoards; ++n) EXPECT_FALSE(hits(b->boardButton(n), p)) << n;
        return p;
    }
};

TEST_F(ActivityBoardTest, BoardsComeInAfterOneSecondThenLoopAndOpenAfter3Point3333Seconds) {
    size_t m = mark();
    Board* b = startBoard();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->touchLocked());
    auto start = since(m, "effect");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0]["file"], "sounds/startSP.mp3");
    EXPECT_EQ(b->homeButton()->position(), Vec2(40, 40));

    // 1 s is 30 frames, and the animation starts on the one after them, the 31st.
    frames(30);
    EXPECT_TRUE(since(m, "anim").empty());
    frames(1);
    auto anims = since(m, "anim");
    ASSERT_EQ(anims.size(), 1u);
    EXPECT_EQ(anims[0]["file"], "selection.csb");
    EXPECT_EQ(anims[0]["name"], "ButtonCome");
    EXPECT_EQ(anims[0]["loop"], false);
    EXPECT_TRUE(b->touchLocked());

    // The remaining 2.3333 s are 70 frames: after 69 the board is still locked, and the 70th
    // starts both loops and unlocks it. The mark dates from before the start, so the counts add
    // up: one animation, then three.
    frames(69);
    EXPECT_EQ(since(m, "anim").size(), 1u);
    EXPECT_TRUE(b->touchLocked());
    frames(1);
    anims = since(m, "anim");
    ASSERT_EQ(anims.size(), 3u);
    EXPECT_EQ(anims[1]["name"], "ButtonAni");
    EXPECT_EQ(anims[1]["loop"], true);
    EXPECT_EQ(anims[2]["name"], "BirdMove");
    EXPECT_EQ(anims[2]["loop"], true);
    EXPECT_FALSE(b->touchLocked());
    // Two players of one file, one animation each.
    EXPECT_EQ(b->mainTimeline()->currentAnimation(), "ButtonAni");
    EXPECT_EQ(b->mainTimeline2()->currentAnimation(), "BirdMove");
    // "ButtonCome" has brought every board on screen.
    for (int n = 1; n <= Board::kBoards; ++n) {
        // The centre is what must be on the 960 x 640 screen; a board's edge may reach past it.
        Rect box = b->boardButton(n)->boundingBox();
        EXPECT_TRUE(Rect(0, 0, 960, 640).contains(box.center())) << n;
    }
}

// One row of the table below. A type cannot be stored as a value, so the expected activity is held
// as a pointer to a check for it; the stream operator lets a failing test print the row readably.
struct Activity {
    int board;
    const char* scene;
    bool (*isIt)(Node*);
    friend std::ostream& operator<<(std::ostream& o, const Activity& a) {
        return o << "Board" << a.board << " -> " << a.scene;
    }
};
// A null node gives false, so a missing layer fails the expectation instead of crashing.
template <class T>
bool is(Node* n) {
    return dynamic_cast<T*>(n) != nullptr;
}
// The fixture already derives from the test base class, so the parameter comes in through the
// interface alone; TestWithParam would bring in a second base.
class EachBoard : public ActivityBoardTest, public ::testing::WithParamInterface<Activity> {};

TEST_P(EachBoard, GoesOnToItsActivity) {
    Board* b = startOpenBoard();
    ASSERT_NE(b, nullptr);
    size_t m = mark();
    tapNode(b->boardButton(GetParam().board));
    auto h = happenings(m);
    // Guards the begin() + 3 below. Just the first three events are compared, as the entering
    // scene may add its own after them.
    ASSERT_GE(h.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + 3),
              (std::vector<std::string>{"stop_all", "store:touchState=false", "effect:sounds/selection.mp3"}));
    EXPECT_EQ(scenesSince(m), std::vector<std::string>{GetParam().scene});
    ASSERT_GE(settle(), 0);
    EXPECT_TRUE(GetParam().isIt(layer()));
}

INSTANTIATE_TEST_SUITE_P(Boards, EachBoard,
                         ::testing::Values(Activity{1, "GamePlaySceneCakeMaking", &is<GamePlaySceneCakeMaking>},
                                           Activity{2, "GamePlaySceneShopping", &is<GamePlaySceneShopping>},
                                           Activity{3, "GamePlaySceneCupCakeMaking", &is<GamePlaySceneCupCakeMaking>},
                                           Activity{4, "GamePlaySceneCakeDecoration",
                                                    &is<GamePlaySceneCakeDecoration>}),
                         [](const auto& info) { return "Board" + std::to_string(info.param.board); });

TEST_F(ActivityBoardTest, HomeLeavesForTheMainMenu) {
    Board* b = startOpenBoard();
    ASSERT_NE(b, nullptr);
    size_t m = mark();
    tapNode(b->homeButton());
    auto h = happenings(m);
    ASSERT_GE(h.size(), 3u);
    // The first two come in the opposite order to a board's tap, which stops the effects before it
    // writes touchState.
    EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + 3),
              (std::vector<std::string>{"store:touchState=false", "stop_all", "effect:sounds/selection.mp3"}));
    EXPECT_EQ(scenesSince(m), std::vector<std::string>{"MainMenu"});
}

TEST_F(ActivityBoardTest, ATouchOnNoBoardRestartsTheTrailAndIsClaimed) {
    Board* b = startOpenBoard();
    ASSERT_NE(b, nullptr);
    Vec2 p = clearPoint(b);
    size_t m = mark();
    touch(Phase::Began, p);
    EXPECT_TRUE(b->trailEmitter()->isActive());
    EXPECT_EQ(b->trailEmitter()->position(), p);
    // Claimed: the moves arrive and the trail follows the finger.
    touch(Phase::Moved, {p.x + 30, p.y - 20});
    EXPECT_EQ(b->trailEmitter()->position(), Vec2(p.x + 30, p.y - 20));
    touch(Phase::Ended, {p.x + 30, p.y - 20});
    EXPECT_FALSE(b->trailEmitter()->isActive());
    EXPECT_TRUE(happenings(m).empty());
    // One more second, so that a scene change started late would show too.
    frames(30);
    EXPECT_TRUE(scenesSince(m).empty());
}

// The road a child takes, in-process: a flavour, the board's locked intro after its fade, a board.
TEST_F(ActivityBoardTest, FromAFlavourThroughTheBoardToAnActivity) {
    auto* s = startChoosing();
    ASSERT_NE(s, nullptr);
    // Flavour buttons count from 0 and the stored CakeSelection from 1, so button 1 is stored as
    // 2, as the last line checks. The 31 frames cover the 1 s wait before the fade.
    tapNode(s->flavourButton(1));
    frames(31);
    Board* b = incoming<Board>();
    ASSERT_NE(b, nullptr);
    ASSERT_GE(settle(), 0);
    // The board that was fading in must be the one now running, so b stays good for the rest of
    // the test.
    ASSERT_EQ(running<Board>(), b);
    size_t m = mark();
    // Counted from the frame in which the fade ended: 1 s, then 2.3333 s.
    frames(30);
    EXPECT_EQ(since(m, "anim").size(), 1u);
    frames(69);
    EXPECT_TRUE(b->touchLocked());
    frames(1);
    EXPECT_FALSE(b->touchLocked());
    tapNode(b->boardButton(3));
    ASSERT_GE(settle(), 0);
    EXPECT_NE(running<GamePlaySceneCupCakeMaking>(), nullptr);
    EXPECT_EQ(store().getInt("CakeSelection", 0), 2);
}

// The same road from launch, as a person plays it in the runner.
TEST(ActivityBoardScript, PlaysFromLaunchToAnActivity) {
    // The trace goes to standard output, where traceLines picks it up from r.out.
    auto r = cakegame_run::run("run " CAKE_TEST_DIR "/scripts/flavour_and_board.txt --trace -");
    ASSERT_EQ(r.status, 0) << r.tail();
    auto lines = cakegame_run::traceLines(r.out);
    // Keeps the last CakeSelection written; with no such write it stays 0 and the final check
    // fails.
    int cake = 0;
    for (const auto& j : lines)
        if (j.value("ev", "") == "store" && j.value("key", "") == "CakeSelection") cake = j.value("value", 0);
    // The whole list is compared, so an extra or repeated scene fails as well as a missing one.
    EXPECT_EQ(cakegame_run::fieldOf(lines, "scene", "name"),
              (std::vector<std::string>{"Splash", "MainMenu", "GamePlaySceneCakeSelection", "GamePlayScenceSelection",
                                        "GamePlaySceneCakeDecoration"}));
    EXPECT_EQ(cake, 3);
}

}  // namespace

// The flavour selection, driven in-process: the intro that opens the cakes, each cake's choice and the
// board one second later, a second choice in the wait, home in the wait, and the release that cuts the
// selection sound.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/Timeline.h"
#include "game/common/Keys.h"
#include "tests/game/selection_scenes.h"

using namespace stage;
using namespace cake;

namespace {

using Selection = GamePlaySceneCakeSelection;

// Adds nothing to the shared fixture; it gives this suite its own name and a base for the
// parameterised suites below.
class CakeSelectionTest : public testing_support::SelectionScenes {};

TEST_F(CakeSelectionTest, StartSoundAtOnceCakesAnswerFromTheIntroStepOneSecondLater) {
    // The mark is taken before the scene starts, so the start sound falls inside what since()
    // returns.
    size_t m = mark();
    Selection* s = startSelection();
    ASSERT_NE(s, nullptr);
    auto start = since(m, "effect");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0]["file"], "sounds/startSP.mp3");
    EXPECT_EQ(start[0]["loop"], false);
    for (int i = 0; i < Selection::kFlavours; ++i) {
        ASSERT_NE(s->flavourTick(i), nullptr) << i;
        EXPECT_FALSE(s->flavourTick(i)->isVisible()) << i;
    }

    // At 30 frames a second these are frames 0 to 29. The intro step runs in the frame after them,
    // which the later frames(1) supplies.
    frames(30);
    EXPECT_TRUE(since(m, "anim").empty());
    // Before the intro a cake only restarts the trail.
    m = mark();
    Vec2 p = centre(s->flavourButton(2));
    touch(Phase::Began, p);
    // No event filter is given here: a sound, a stored value or an animation would each make this
    // fail.
    EXPECT_TRUE(since(m).empty());
    EXPECT_FALSE(s->flavourTick(2)->isVisible());
    EXPECT_TRUE(s->trailEmitter()->isActive());
    EXPECT_EQ(s->trailEmitter()->position(), p);
    touch(Phase::Ended, p);

    frames(1);
    auto anims = since(m, "anim");
    ASSERT_EQ(anims.size(), 1u);
    EXPECT_EQ(anims[0]["file"], "selectioncake.csb");
    EXPECT_EQ(anims[0]["name"], "CakeButtonAni");
    EXPECT_EQ(anims[0]["loop"], true);
    for (int i = 0; i < Selection::kFlavours; ++i) EXPECT_TRUE(s->flavourEnabled(i)) << i;
    // Stored choices are the cake's index plus one, so 0 can stand for no choice made.
    EXPECT_EQ(store().getInt("CakeSelection", 0), 0);
}

class EachCake : public CakeSelectionTest, public ::testing::WithParamInterface<int> {};

TEST_P(EachCake, StoresItsNumberShowsItsTickAndLeadsToTheBoardOneSecondLater) {
    const int i = GetParam();
    Selection* s = startChoosing();
    ASSERT_NE(s, nullptr);
    // Marked after the intro, so the looped cake animation it starts stays out of the exact list
    // below.
    size_t m = mark();
    Vec2 p = centre(s->flavourButton(i));
    touch(Phase::Began, p);
    // The order matters: stop_all has to come before the selection sound, or it would silence the
    // sound just started.
    EXPECT_EQ(happenings(m),
              (std::vector<std::string>{"stop_all", "store:touchState=false", "effect:sounds/selection.mp3",
                                        "anim:Empty", "store:CakeSelection=" + std::to_string(i + 1)}));
    EXPECT_EQ(s->mainTimeline()->currentAnimation(), "Empty");
    for (int k = 0; k < Selection::kFlavours; ++k) EXPECT_EQ(s->flavourTick(k)->isVisible(), k == i) << k;
    EXPECT_TRUE(s->trailEmitter()->isActive());
    EXPECT_EQ(s->trailEmitter()->position(), p);

    // Lifting the finger cuts the selection sound.
    m = mark();
    touch(Phase::Ended, p);
    EXPECT_EQ(happenings(m), std::vector<std::string>{"stop_all"});
    EXPECT_FALSE(s->trailEmitter()->isActive());

    // Both touches fell in one frame, so the second is counted from the choice: 30 frames pass
    // without a scene change and the next one brings it.
    frames(30);
    EXPECT_TRUE(scenesSince(m).empty());
    frames(1);
    EXPECT_EQ(scenesSince(m), std::vector<std::string>{"GamePlayScenceSelection"});
    // The change has to finish before running() is asked for the board. From here on s is not
    // used, since its scene has been replaced.
    ASSERT_GE(settle(), 0);
    EXPECT_NE(running<GamePlayScenceSelection>(), nullptr);
    EXPECT_EQ(store().getInt("CakeSelection", 0), i + 1);
}

INSTANTIATE_TEST_SUITE_P(Cakes, EachCake, ::testing::Range(0, Selection::kFlavours));

// The wait is not a Leave: a second choice keeps its own wait. Made within the first change's fade, it
// changes the scene once more; made later, it dies with the scene. Either way the later number is stored.
struct SecondTap {
    // Frames between the two taps, and how many times the board is then entered.
    int gapFrames;
    size_t boardsEntered;
    // Lets the test framework print a failing parameter in words.
    friend std::ostream& operator<<(std::ostream& o, const SecondTap& t) {
        return o << "second tap " << t.gapFrames << " frames later";
    }
};
class SecondCake : public CakeSelectionTest, public ::testing::WithParamInterface<SecondTap> {};

TEST_P(SecondCake, DuringTheWaitOverwritesTheChoice) {
    Selection* s = startChoosing();
    ASSERT_NE(s, nullptr);
    size_t m = mark();
    tapNode(s->flavourButton(0));
    frames(GetParam().gapFrames);
    tapNode(s->flavourButton(3));
    // The second choice does not clear the first tick, so both show while the store holds only the
    // later number, 3 + 1 = 4.
    EXPECT_TRUE(s->flavourTick(0)->isVisible());
    EXPECT_TRUE(s->flavourTick(3)->isVisible());
    EXPECT_EQ(store().getInt("CakeSelection", 0), 4);

    // Long enough for both waits: with a gap of 9 the first ends 21 frames from here and the
    // second 30 frames from here.
    frames(80);
    ASSERT_GE(settle(), 0);
    // Builds the expected list by repetition: a gap of 9 needs the board's name twice, a gap of 24
    // once.
    EXPECT_EQ(scenesSince(m), std::vector<std::string>(GetParam().boardsEntered, "GamePlayScenceSelection"));
    EXPECT_NE(running<GamePlayScenceSelection>(), nullptr);
    EXPECT_EQ(store().getInt("CakeSelection", 0), 4);
}

INSTANTIATE_TEST_SUITE_P(Gaps, SecondCake, ::testing::Values(SecondTap{9, 2}, SecondTap{24, 1}),
                         [](const auto& info) { return "After" + std::to_string(info.param.gapFrames) + "Frames"; });

TEST_F(CakeSelectionTest, HomeDuringTheWaitStopsTheChangeAndKeepsTheChoice) {
    Selection* s = startChoosing();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->homeButton()->position(), Vec2(40, 450));
    tapNode(s->flavourButton(1));
    // Twenty of the wait's 30 frames are used up, so the change to the board is still pending when
    // home is tapped.
    frames(20);
    size_t m = mark();
    tapNode(s->homeButton());
    auto h = happenings(m);
    // Guards the begin() + 3 below. Only the first three events are compared, because leaving the
    // scene may add more.
    ASSERT_GE(h.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + 3),
              (std::vector<std::string>{"store:touchState=false", "stop_all", "effect:sounds/selection.mp3"}));
    EXPECT_EQ(scenesSince(m), std::vector<std::string>{"MainMenu"});

    // Runs well past the moment the board was due; the list still holding one name shows that the
    // pending change was dropped.
    frames(60);
    EXPECT_EQ(scenesSince(m), std::vector<std::string>{"MainMenu"});
    EXPECT_EQ(store().getInt("CakeSelection", 0), 2);
}

}  // namespace

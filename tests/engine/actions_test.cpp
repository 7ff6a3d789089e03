/*
 * Checks when actions fire and what stops them, by stepping the fixture's scene a whole number of
 * frames and comparing frame numbers. A frame lasts 1/30 s, so 0.5 s is 15 frames. Callbacks
 * record a frame or a count, and the expectations read it after enough frames have passed. The
 * easing test needs no scene and checks the curves as plain functions.
 */
#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineFixture.h"

using namespace stage;

namespace {

class ActionsTest : public testing_support::SceneFixture {};

TEST_F(ActionsTest, LongChainOfWaitsDoesNotDrift) {
    // 200 waits of 0.1 s: the last fires at 20 s, on frame 600, not a frame later.
    std::vector<long> fired;
    std::vector<ActionPtr> steps;
    for (int i = 0; i < 200; ++i) {
        steps.push_back(wait(0.1));
        steps.push_back(call([&] { fired.push_back(frame()); }));
    }
    scene_->runAction(sequence(std::move(steps)));
    // A hundred frames more than needed, so a late callback shows up as a wrong number and not as
    // a missing one.
    frames(700);
    ASSERT_EQ(fired.size(), 200u);
    // One wait of 0.1 s is 3 frames and thirty of them are 90. Any excess carried wrongly from one
    // wait to the next would add up over the chain and move the last mark off 600.
    EXPECT_EQ(fired[0], 3);
    EXPECT_EQ(fired[29], 90);
    EXPECT_EQ(fired.back(), 600);
}

TEST_F(ActionsTest, WaitTimingTable) {
    struct Case {
        double wait;
        long frame;  // the frame in which the callback runs, started in frame 0
    } cases[] = {{0.0, 0}, {0.001, 1}, {1.0 / 30, 1}, {0.5, 15}, {1.0, 30}, {6.0, 180}, {2.3333, 70}};
    // A wait ends on the first frame that reaches it: 0.001 s needs one whole frame, and 2.3333 s
    // is 69.999 frames, so 70. A wait of zero fires in the frame that starts it. The value -1
    // would mean that the callback never ran.
    for (const auto& c : cases) {
        long at = -1;
        auto node = Node::make();
        scene_->addChild(node);
        long base = frame();
        node->runAction(sequence({wait(c.wait), call([&] { at = frame() - base; })}));
        frames(200);
        EXPECT_EQ(at, c.frame) << "wait " << c.wait;
        node->removeFromParent();
    }
}

TEST_F(ActionsTest, ActionsStartWhenTheNodeEntersAndStopWhenItLeaves) {
    auto node = Node::make();
    int calls = 0;
    // Running an action on a node off the stage keeps it pending; its time does not start to
    // count.
    node->runAction(sequence({wait(0.5), call([&] { ++calls; })}));
    frames(30);  // not on stage: nothing runs
    EXPECT_EQ(calls, 0);
    scene_->addChild(node);
    frames(15);  // the first frame on stage starts it: 15 more frames make 0.5 s
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);

    auto leaving = Node::make();
    scene_->addChild(leaving);
    leaving->runAction(sequence({wait(0.5), call([&] { ++calls; })}));
    // Leaving the stage drops the action instead of pausing it, so adding the node again does not
    // bring it back and the count stays at 1.
    leaving->removeFromParent();  // left for good
    scene_->addChild(leaving);
    frames(30);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(leaving->numberOfRunningActions(), 0u);
}

// The stop at 0.1 s has to cancel both the next step of its own sequence and the separate action
// due at 0.2 s.
TEST_F(ActionsTest, StoppingAllActionsFromACallbackIsSafeAndFinal) {
    int after = 0;
    Node* s = scene_.get();
    scene_->runAction(sequence({wait(0.1), call([s] { s->stopAllActions(); }), call([&] { ++after; })}));
    scene_->runAction(sequence({wait(0.2), call([&] { ++after; })}));
    frames(20);
    EXPECT_EQ(after, 0);
}

TEST_F(ActionsTest, RemovingTheNodeFromItsOwnCallbackIsSafe) {
    auto parent = Node::make();
    auto child = Node::make();
    parent->addChild(child);
    scene_->addChild(parent);
    bool ran = false;
    Node* p = parent.get();
    child->runAction(sequence({wait(0.001), call([p] { p->removeFromParent(); }), call([&] { ran = true; })}));
    // From here only the scene tree holds the two nodes, so the removal can destroy them while the
    // child's own action is still running.
    parent.reset();
    child.reset();
    frames(3);
    EXPECT_FALSE(ran);  // the node left for good: the rest of its sequence is dropped
    EXPECT_TRUE(scene_->children().empty());
}

TEST_F(ActionsTest, IntervalActionsReachTheirTargets) {
    auto node = Node::make();
    node->setPosition(10, 20);
    scene_->addChild(node);
    node->runAction(sequence({moveTo(0.5, {110, 20}), moveBy(0.5, {0, 100}), scaleTo(0.2, 0.8f), fadeOut(0.1)}));
    frames(8);
    // The first of the 8 frames starts the move and 7 advance it: 7/15 of 100 is about 46.7, so x
    // is near 56.7.
    EXPECT_NEAR(node->position().x, 10 + 100 * (7.0 / 15), 0.5);
    frames(40);
    // moveBy starts from where moveTo ended, so (110, 20) plus (0, 100). The whole sequence takes
    // 1.3 s, or 39 frames, and 48 have passed.
    EXPECT_EQ(node->position(), Vec2(110, 120));
    EXPECT_FLOAT_EQ(node->scaleX(), 0.8f);
    EXPECT_EQ(node->opacity(), 0);
}

TEST_F(ActionsTest, RepeatForeverCyclesWithoutDrift) {
    // scaleUpDown-style cycle of 4 x 0.5 s = 2 s.
    auto node = Node::make();
    scene_->addChild(node);
    std::vector<long> marks;
    node->runAction(repeatForever(sequence(
        {wait(0.5), scaleTo(0.5, 1.2f), wait(0.5), scaleTo(0.5, 1.0f), call([&] { marks.push_back(frame()); })})));
    // Twenty seconds and the starting frame: ten cycles of 60 frames, with the tenth mark on frame
    // 600.
    frames(30 * 20 + 1);
    ASSERT_EQ(marks.size(), 10u);
    EXPECT_EQ(marks[0], 60);
    EXPECT_EQ(marks[9], 600);
}

TEST(EaseTest, CurvesStartAtZeroEndAtOneAndAreSymmetricInOut) {
    for (Ease e : {Ease::Linear, Ease::QuadInOut, Ease::CubicInOut, Ease::SineInOut, Ease::ExponentialInOut,
                   Ease::BounceInOut, Ease::BounceOut, Ease::CubicIn, Ease::CubicOut}) {
        EXPECT_NEAR(applyEase(e, 0), 0, 1e-3);
        EXPECT_NEAR(applyEase(e, 1), 1, 1e-3);
    }
    for (Ease e : {Ease::CubicInOut, Ease::SineInOut, Ease::ExponentialInOut, Ease::BounceInOut}) {
        EXPECT_NEAR(applyEase(e, 0.5), 0.5, 1e-3);
        // The second half mirrors the first around the point (0.5, 0.5).
        EXPECT_NEAR(applyEase(e, 0.25), 1 - applyEase(e, 0.75), 1e-6);
    }
    // The first half of the cubic curve is 4t³, and 4 x 0.25³ = 0.0625.
    EXPECT_NEAR(applyEase(Ease::CubicInOut, 0.25), 0.0625, 1e-9);
}

}  // namespace

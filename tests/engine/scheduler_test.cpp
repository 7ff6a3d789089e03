#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineFixture.h"

using namespace stage;

namespace {

class SchedulerTest : public testing_support::SceneFixture {
protected:
    // A node that counts one tick a frame for ever.
    std::shared_ptr<Node> ticker(int& count) {
        auto n = Node::make();
        n->runAction(repeatForever(sequence({wait(1.0 / 30), call([&count] { ++count; })})));
        return n;
    }
};

// Nodes leave in every way a scene lets them go; the others keep running, in order, frame after frame.
TEST_F(SchedulerTest, NodesThatLeaveStopOnlyTheirOwnActions) {
    constexpr int kNodes = 300;  // past the point where dead entries are swept outside a frame
    std::vector<int> counts(kNodes, 0);
    std::vector<std::shared_ptr<Node>> nodes;
    for (int i = 0; i < kNodes; ++i) {
        nodes.push_back(ticker(counts[static_cast<size_t>(i)]));
        scene_->addChild(nodes.back());
    }
    frames(3);
    for (int i = 0; i < kNodes; i += 3) nodes[static_cast<size_t>(i)]->removeFromParent();  // cleanup
    for (int i = 1; i < kNodes; i += 3) nodes[static_cast<size_t>(i)]->stopAllActions();
    const std::vector<int> before = counts;
    for (int i = 0; i < kNodes; i += 3) nodes[static_cast<size_t>(i)].reset();  // destroyed
    frames(4);
    for (int i = 0; i < kNodes; ++i) {
        const auto k = static_cast<size_t>(i);
        if (i % 3 == 2) {
            EXPECT_EQ(counts[k], before[k] + 4) << i;
            EXPECT_EQ(nodes[k]->numberOfRunningActions(), 1u) << i;
        } else {
            EXPECT_EQ(counts[k], before[k]) << i;
        }
    }
    EXPECT_EQ(nodes[1]->numberOfRunningActions(), 0u);
}

TEST_F(SchedulerTest, FinishedAndStoppedActionsLeaveTheCount) {
    auto n = Node::make();
    scene_->addChild(n);
    n->runAction(wait(0.1));
    Action* longOne = n->runAction(wait(10));
    auto other = Node::make();
    scene_->addChild(other);
    Action* othersAction = other->runAction(wait(10));
    EXPECT_EQ(n->numberOfRunningActions(), 2u);
    frames(4);
    EXPECT_EQ(n->numberOfRunningActions(), 1u) << "the short wait is over";
    EXPECT_EQ(Engine::get().scheduler().actionsOf(n.get()), std::vector<Action*>{longOne});
    n->stopAction(longOne);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    // Asked through the wrong node, the action is still stopped.
    n->stopAction(othersAction);
    EXPECT_EQ(other->numberOfRunningActions(), 0u);
}

TEST_F(SchedulerTest, UpdatesRunInOrderUntilUnscheduledOrDestroyed) {
    struct Updating : Node {
        std::vector<int>* log = nullptr;
        int id = 0;
        void update(float) override { log->push_back(id); }
    };
    std::vector<int> log;
    std::vector<std::shared_ptr<Updating>> nodes;
    for (int i = 0; i < 100; ++i) {
        auto n = Node::make<Updating>();
        n->log = &log;
        n->id = i;
        n->scheduleUpdate();
        n->scheduleUpdate();  // twice is once
        scene_->addChild(n);
        nodes.push_back(n);
    }
    for (int i = 0; i < 100; i += 2) nodes[static_cast<size_t>(i)]->unscheduleUpdate();
    for (int i = 1; i < 100; i += 4) {
        nodes[static_cast<size_t>(i)]->removeFromParent(false);  // still scheduled, until destroyed
        nodes[static_cast<size_t>(i)].reset();
    }
    frames(1);
    std::vector<int> expected;
    for (int i = 3; i < 100; i += 4) expected.push_back(i);
    EXPECT_EQ(log, expected);
    nodes[0]->scheduleUpdate();  // back at the end of the order
    log.clear();
    frames(1);
    expected.push_back(0);
    EXPECT_EQ(log, expected);
}

}  // namespace

// A node destroyed while its actions are still pending takes them with it: later frames never reach the
// freed node (under AddressSanitizer a stale entry is a heap use-after-free), and the others run on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/actions/Action.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineFixture.h"

using namespace stage;

namespace {

class NodeLifetimeTest : public testing_support::SceneFixture {};

TEST_F(NodeLifetimeTest, ANodeDestroyedWithPendingActionsLeavesNothingBehind) {
    struct Case {
        const char* what;
        bool onStage;       // added to the scene before its actions are due
        bool duringAFrame;  // released by another node's callback, in the middle of a tick
    };
    const Case cases[] = {
        {"taken off the stage without cleanup, then released", true, false},
        {"released by another node's callback in the middle of a frame", true, true},
        {"never on the stage, its actions waiting to start", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int othersTicks = 0, doomedTicks = 0;
        std::shared_ptr<Node> doomed = Node::make();
        Node* doomedRaw = doomed.get();

        // Added first, so its step runs before the doomed node's in every frame.
        auto other = Node::make();
        scene_->addChild(other);
        std::function<void()> release = [] {};
        other->runAction(repeatForever(sequence({wait(1.0 / 30), call([&] {
                                                     ++othersTicks;
                                                     release();
                                                 })})));

        if (c.onStage) scene_->addChild(doomed);
        doomed->runAction(repeatForever(sequence({wait(1.0 / 30), call([&] { ++doomedTicks; })})));
        doomed->runAction(sequence({wait(10), call([&] { ++doomedTicks; })}));
        frames(3);
        ASSERT_EQ(Engine::get().scheduler().actionCount(doomedRaw), 2u);

        const int ticksBefore = doomedTicks;
        auto letGo = [&] {
            if (doomed->parent()) doomed->removeFromParent(false);  // its actions stay scheduled
            doomed.reset();
        };
        if (c.duringAFrame) {
            release = [&] {
                if (doomed) letGo();
            };
        } else {
            letGo();
        }
        frames(5);
        EXPECT_EQ(doomed, nullptr);
        EXPECT_EQ(doomedTicks, ticksBefore);
        EXPECT_EQ(Engine::get().scheduler().actionCount(doomedRaw), 0u);
        EXPECT_GE(othersTicks, 7);  // the rest of the frame, and every frame after it, went on

        release = [] {};
        other->removeFromParent();
    }
}

}  // namespace

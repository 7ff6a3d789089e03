// Half a second is 15 frames at 30 frames a second, whether the interval is the float 1/30 the game sets
// (which rounds up) or the exact double 1/30, whose 15 frames add up to just under 0.5 s.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineFixture.h"

using namespace stage;

namespace {

class ReadyProbe : public Layer {
public:
    explicit ReadyProbe(bool& ready) : ready_(ready) {}
    void onEnterTransitionDidFinish() override {
        Layer::onEnterTransitionDidFinish();
        ready_ = true;
    }

private:
    bool& ready_;
};

class FrameTimeTest : public testing_support::EngineFixture, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine::get().director().setAnimationInterval(GetParam());
    }
    // Frames run until `done`, at most 60.
    int framesUntil(const bool& done) {
        for (int n = 1; n <= 60; ++n) {
            frames(1);
            if (done) return n;
        }
        return -1;
    }
};

TEST_P(FrameTimeTest, AHalfSecondFadeEndsFifteenFramesAfterItStarts) {
    Director& d = Engine::get().director();
    d.runWithScene(Scene::create());
    frames(1);
    bool ready = false;
    auto next = Scene::create();
    next->addChild(std::make_shared<ReadyProbe>(ready));
    d.replaceScene(next, 0.5);
    frames(1);  // the frame that starts the fade counts no time
    EXPECT_EQ(framesUntil(ready), 15);
}

TEST_P(FrameTimeTest, AHalfSecondWaitFiresInItsFifteenthFrame) {
    Director& d = Engine::get().director();
    d.runWithScene(Scene::create());
    bool fired = false;
    d.runningScene()->runAction(sequence({wait(0.5), call([&] { fired = true; })}));
    frames(1);  // the frame an action starts in counts no time
    EXPECT_EQ(framesUntil(fired), 15);
}

INSTANTIATE_TEST_SUITE_P(Intervals, FrameTimeTest, ::testing::Values(double(1.0f / 30), 1.0 / 30),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param == 1.0 / 30 ? std::string("ExactThirtieth")
                                                           : std::string("FloatThirtieth");
                         });

}  // namespace

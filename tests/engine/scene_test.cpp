/*
 * Checks node geometry and the change of scenes against a running engine. The geometry tests
 * compare boxes and converted points with hand-computed values, from a single node up to a
 * stretched window. The fade tests put layers that log their own lifecycle into scenes, step the
 * engine a fixed number of frames, and compare the whole log, so both the events and their order
 * count. The log belongs to the fixture and is shared by the layers of a test.
 */
#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineFixture.h"

using namespace stage;

namespace {

// The rectangle spans 10 to 30 on both axes and both ends belong to it, so (30, 30) is inside and
// 30.01 is not.
TEST(GeometryTest, ContainsAndIntersectsIncludeEdges) {
    Rect r(10, 10, 20, 20);
    struct {
        Vec2 p;
        bool in;
    } points[] = {{{10, 10}, true}, {{30, 30}, true}, {{20, 30}, true}, {{9.99f, 20}, false}, {{20, 30.01f}, false}};
    for (auto& c : points) EXPECT_EQ(r.contains(c.p), c.in) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(r.intersects(Rect(30, 30, 5, 5)));  // corner to corner
    EXPECT_FALSE(r.intersects(Rect(30.5f, 10, 5, 5)));
    EXPECT_TRUE(Rect(20, 20, 0, 0).intersects(r));  // a point box inside
}

class NodeBoxTest : public testing_support::EngineFixture {};

// The position places the anchor, so the box starts at 200 - 50 and 100 - 25. Scaling keeps the
// anchor still: width 200 gives 200 - 100 = 100, height 25 gives 100 - 12.5 = 87.5. A quarter turn
// swaps the sides, hence minX 200 - 25 = 175.
TEST_F(NodeBoxTest, BoundingBoxFollowsAnchorScaleAndRotation) {
    auto n = Node::make();
    n->setContentSize({100, 50});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(200, 100);
    EXPECT_EQ(n->boundingBox(), Rect(150, 75, 100, 50));
    n->setScale(2, 0.5f);
    EXPECT_EQ(n->boundingBox(), Rect(100, 87.5f, 200, 25));
    n->setScale(1);
    n->setRotation(90);
    Rect r = n->boundingBox();
    EXPECT_NEAR(r.minX(), 175, 1e-3);
    EXPECT_NEAR(r.size.width, 50, 1e-3);
    EXPECT_NEAR(r.size.height, 100, 1e-3);
}

// A zero scale must not lose the position: the box shrinks onto the anchor and, since edges count
// as inside, still contains that one point.
TEST_F(NodeBoxTest, AtScaleZeroTheBoxIsThePointOfThePosition) {
    auto n = Node::make();
    n->setContentSize({100, 50});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(300, 200);
    n->setScale(0);
    Rect r = n->boundingBox();
    EXPECT_EQ(r, Rect(300, 200, 0, 0));
    EXPECT_TRUE(r.contains({300, 200}));
    EXPECT_FALSE(r.contains({300.5f, 200}));
}

TEST_F(NodeBoxTest, NodeSpaceConversionsGoThroughTheWholeChain) {
    auto root = Node::make();
    root->setContentSize({960, 640});
    root->setAnchorPoint({0.5f, 0.5f});
    root->setPosition(480, 320);  // file coordinates equal screen coordinates
    auto panel = Node::make();
    panel->setPosition(100, 50);
    panel->setScale(2);
    root->addChild(panel);
    auto child = Node::make();
    child->setPosition(10, 10);
    panel->addChild(child);
    // The child's origin is scaled by the panel and then moved: 10 * 2 + 100 = 120 and 10 * 2 + 50
    // = 70. The root adds nothing, as its centre anchor and its position cancel out.
    EXPECT_EQ(child->convertToWorldSpace({0, 0}), Vec2(120, 70));
    Vec2 back = child->convertToNodeSpace({120, 70});
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
    EXPECT_EQ(panel->convertToNodeSpace({120, 70}), Vec2(10, 10));
}

class ExactFitTest : public testing_support::EngineFixture {
protected:
    void SetUp() override { startEngine("", 1920, 1080); }
};

// View y runs down and design y runs up, and the axes scale differently: 1920 / 960 = 2 but 1080 /
// 640 = 1.6875. View (0, 1080) is therefore design (0, 0).
TEST_F(ExactFitTest, NonUniformStretchMapsCornersAndCentre) {
    Director& d = Engine::get().director();
    EXPECT_EQ(d.visibleSize(), Size(960, 640));
    struct {
        Vec2 view, design;
    } cases[] = {{{960, 540}, {480, 320}}, {{0, 1080}, {0, 0}}, {{1920, 0}, {960, 640}}, {{0, 0}, {0, 640}}};
    for (auto& c : cases) {
        EXPECT_EQ(d.convertToGL(c.view), c.design);
        EXPECT_EQ(d.convertToUI(c.design), c.view);
    }
    // A touch on a node's box in screen pixels hits it in design space.
    auto scene = Scene::create();
    auto target = Node::make();
    target->setContentSize({100, 100});
    target->setPosition(860, 0);  // bottom-right corner square
    scene->addChild(target);
    d.runWithScene(scene);
    // The touch lands at x 1900 / 2 = 950 and y (1080 - 1070) / 1.6875, about 5.9, inside the
    // square from (860, 0) to (960, 100).
    Touch t(0, {1900, 1070});
    EXPECT_TRUE(target->boundingBox().contains(scene->convertToNodeSpace(t.location())));
}

// Records its lifecycle into a shared log.
class Probe : public Layer {
public:
    // Keeps a reference to the log, which must outlive the probe because the destructor writes to
    // it too.
    Probe(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void onEnter() override {
        Layer::onEnter();
        log_.push_back(name_ + ":enter");
    }
    void onEnterTransitionDidFinish() override {
        Layer::onEnterTransitionDidFinish();
        log_.push_back(name_ + ":ready");
    }
    void onExit() override {
        Layer::onExit();
        log_.push_back(name_ + ":exit");
    }
    ~Probe() override { log_.push_back(name_ + ":gone"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class FadeTest : public testing_support::EngineFixture {
protected:
    // The scene holds the only lasting reference to its probe, so a "gone" entry shows that the
    // scene let it go.
    std::shared_ptr<Scene> probeScene(const std::string& name) {
        auto s = Scene::create();
        s->addChild(std::make_shared<Probe>(name, log_));
        return s;
    }
    std::vector<std::string> log_;
};

TEST_F(FadeTest, FadeLifecycle) {
    Director& d = Engine::get().director();
    d.runWithScene(probeScene("A"));
    EXPECT_EQ(log_, (std::vector<std::string>{"A:enter", "A:ready"}));
    int oldTicks = 0;
    d.runningScene()->runAction(repeatForever(sequence({wait(1.0 / 30), call([&] { ++oldTicks; })})));
    log_.clear();
    frames(1);
    d.replaceScene(probeScene("B"), 0.5);
    EXPECT_EQ(log_, (std::vector<std::string>{"B:enter"}));  // the new layer is on stage during the fade
    int before = oldTicks;
    // Half a second is 15 frames of 1/30 s. With the uncounted first one, the fade is still
    // running after 15 frames and ends on the sixteenth.
    frames(15);  // the frame that starts the fade counts no time
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_GT(oldTicks, before + 10);  // the old scene keeps running its actions
    EXPECT_GT(d.fadeBlackness(), 0.0f);
    frames(1);
    EXPECT_EQ(log_, (std::vector<std::string>{"B:enter", "A:exit", "A:gone", "B:ready"}));
    EXPECT_EQ(d.fadeBlackness(), 0.0f);
    ASSERT_EQ(events("scene").size(), 2u);
    EXPECT_NE(events("scene")[1].find("\"name\":\"Probe\""), std::string::npos);
}

TEST_F(FadeTest, ReplaceDuringAFadeLatestWins) {
    Director& d = Engine::get().director();
    d.runWithScene(probeScene("A"));
    d.replaceScene(probeScene("B"));
    frames(5);
    d.replaceScene(probeScene("C"));
    frames(30);
    // B leaves as soon as C replaces it, while A stays on stage until the fade to C is over.
    EXPECT_EQ(log_, (std::vector<std::string>{"A:enter", "A:ready", "B:enter", "B:exit", "B:gone", "C:enter",
                                              "A:exit", "A:gone", "C:ready"}));
    EXPECT_TRUE(Engine::get().events().isEnabled());
}

TEST_F(FadeTest, StoppedFrameLoopAdvancesNothing) {
    Director& d = Engine::get().director();
    d.runWithScene(probeScene("A"));
    int ticks = 0;
    d.runningScene()->runAction(sequence({wait(0.1), call([&] { ++ticks; })}));
    d.stopAnimation();
    frames(30);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(frame(), 0);
    d.startAnimation();
    // The wait of 0.1 s takes three frames at 1/30 s; the fourth leaves room for a starting frame.
    frames(4);
    EXPECT_EQ(ticks, 1);
}

}  // namespace

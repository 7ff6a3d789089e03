/*
 * Checks who hears a touch or key, and in what order. Recorder listeners append "name:phase" to a
 * shared log, tap sends a begin and an end through the dispatcher, and the tests compare the log.
 * A listener hears the end only if its began handler returned true, so a tap leaves one entry for
 * a listener that declines and two for one that claims. Recorders ignore the position of the
 * touch; it matters only in the menu test. Several tests change the scene graph or the listeners
 * between taps, and one does so in the middle of a dispatch.
 */
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineFixture.h"

using namespace stage;

namespace {

class EventsTest : public testing_support::SceneFixture {
protected:
    EventDispatcher& dispatcher() { return Engine::get().events(); }

    // claim is what the began handler returns; swallow decides whether a claimed touch still
    // reaches the listeners below. The lambdas copy name and claim but hold the fixture by
    // pointer, so a recorder may outlive this call but must not be called after the test.
    std::shared_ptr<TouchListener> recorder(const std::string& name, bool claim, bool swallow) {
        auto l = TouchListener::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            log_.push_back(name + ":began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log_.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log_.push_back(name + ":ended"); };
        return l;
    }
    // One Touch object serves both phases. No move is sent, so ":moved" does not appear in the
    // expected logs.
    void tap(Vec2 viewPoint) {
        Touch t(0, viewPoint);
        dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Began, t);
        dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Ended, t);
    }

    std::vector<std::string> log_;
};

TEST_F(EventsTest, OrderIsNegativeFixedThenTopMostNodeThenPositiveFixed) {
    auto low = Node::make(), high = Node::make(), onTop = Node::make();
    scene_->addChild(low, 1);
    scene_->addChild(high, 2);
    scene_->addChild(onTop, 0);
    onTop->setGlobalZOrder(10);  // global z beats tree order
    // The listeners are registered in a different order from the expected one, so the result
    // cannot come from registration order. None claims, so all six hear the begin and none hears
    // an end.
    dispatcher().addEventListenerWithFixedPriority(recorder("fixed3", false, false), 3);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("low", false, false), low.get());
    dispatcher().addEventListenerWithFixedPriority(recorder("fixed-1", false, false), -1);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("high", false, false), high.get());
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("onTop", false, false), onTop.get());
    dispatcher().addEventListenerWithFixedPriority(recorder("fixed1", false, false), 1);
    tap({10, 10});
    EXPECT_EQ(log_, (std::vector<std::string>{"fixed-1:began", "onTop:began", "high:began", "low:began",
                                              "fixed1:began", "fixed3:began"}));
}

TEST_F(EventsTest, ClaimingAndSwallowing) {
    auto a = Node::make(), b = Node::make();
    scene_->addChild(a, 0);
    scene_->addChild(b, 1);
    // b is on top and claims without swallowing: a still sees began, but only b gets the end... and a too
    // if a claims.
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("b", true, false), b.get());
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("a", true, false), a.get());
    tap({10, 10});
    EXPECT_EQ(log_, (std::vector<std::string>{"b:began", "a:began", "b:ended", "a:ended"}));

    log_.clear();
    dispatcher().removeAllEventListeners();
    // Now b swallows, so a is not even asked, though it would claim.
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("b", true, true), b.get());
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("a", true, false), a.get());
    tap({10, 10});
    EXPECT_EQ(log_, (std::vector<std::string>{"b:began", "b:ended"}));

    // Not claimed: no end.
    log_.clear();
    dispatcher().removeAllEventListeners();
    // The swallow flag is set but the claim is refused, and without a claim no end follows.
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("b", false, true), b.get());
    tap({10, 10});
    EXPECT_EQ(log_, (std::vector<std::string>{"b:began"}));
}

TEST_F(EventsTest, ListenersOfNodesOffStageReceiveNothing) {
    auto off = Node::make();
    // A listener may be registered on a node outside the scene. It stays silent until addChild
    // puts the node on stage, and then works without a second registration, logging began and
    // ended.
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("off", true, true), off.get());
    tap({10, 10});
    EXPECT_TRUE(log_.empty());
    scene_->addChild(off);
    tap({10, 10});
    EXPECT_EQ(log_.size(), 2u);
}

TEST_F(EventsTest, RemovingAndAddingDuringDispatchIsSafe) {
    auto a = Node::make(), b = Node::make();
    scene_->addChild(a, 0);
    scene_->addChild(b, 1);
    auto top = TouchListener::create();
    // The handler claims the touch, yet its end is not logged, because the listener is no longer
    // registered by then. The local pointer top keeps the listener alive while its own callback
    // removes it. "a" was next in line and is skipped.
    top->onTouchBegan = [&](Touch*, Event*) {
        log_.push_back("top:began");
        dispatcher().removeAllEventListeners();  // as a scene change does
        dispatcher().addEventListenerWithFixedPriority(recorder("added", false, false), 5);
        return true;
    };
    top->onTouchEnded = [&](Touch*, Event*) { log_.push_back("top:ended"); };
    dispatcher().addEventListenerWithSceneGraphPriority(top, b.get());
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("a", true, false), a.get());
    tap({10, 10});
    // The removed ones hear nothing more; the added one waits for the next event.
    EXPECT_EQ(log_, (std::vector<std::string>{"top:began"}));
    log_.clear();
    tap({10, 10});
    EXPECT_EQ(log_, (std::vector<std::string>{"added:began"}));
}

TEST_F(EventsTest, DestroyedNodeTakesItsListenersAlong) {
    auto n = Node::make();
    scene_->addChild(n);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("n", true, true), n.get());
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
    // Both owners, the scene and then the local pointer, have to let go before the node is
    // destroyed.
    n->removeFromParent();
    n.reset();
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
    tap({10, 10});
    EXPECT_TRUE(log_.empty());
}

TEST_F(EventsTest, InternalListenersSurviveRemoveAll) {
    auto internal = recorder("internal", false, false);
    internal->setInternal(true);
    dispatcher().addEventListenerWithFixedPriority(internal, -5);
    dispatcher().addEventListenerWithFixedPriority(recorder("game", false, false), 1);
    dispatcher().removeAllEventListeners();
    tap({10, 10});
    EXPECT_EQ(log_, (std::vector<std::string>{"internal:began"}));
}

TEST_F(EventsTest, KeysReachEveryKeyboardListenerInOrder) {
    std::vector<int> codes;
    auto k = KeyboardListener::create();
    k->onKeyReleased = [&](KeyCode c, Event*) { codes.push_back(static_cast<int>(c)); };
    dispatcher().addEventListenerWithFixedPriority(k, 3);
    dispatcher().dispatchKeyReleased(KeyCode::Back);
    dispatcher().dispatchKeyReleased(static_cast<KeyCode>(7));
    // Comparing plain numbers pins KeyCode::Back to 6, and the second entry shows that a bare 7
    // passes through unchanged.
    EXPECT_EQ(codes, (std::vector<int>{6, 7}));
}

TEST_F(EventsTest, MenuClaimsOnlyTouchesOnItsVisibleEnabledItems) {
    int activated = 0;
    auto item = MenuItemImage::create("missing.png", "missing.png", [&](Node*) { ++activated; });
    item->setContentSize({100, 50});
    item->setPosition(200, 100);  // box 150..250 x 75..125
    auto menu = Menu::create({item});
    scene_->addChild(menu);
    auto below = Node::make();
    scene_->addChild(below, -1);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("below", true, true), below.get());
    // Scene y grows upwards and view y downwards over a height of 640, so the item's centre (200,
    // 100) is touched at view point (200, 540).
    auto viewOf = [](float x, float y) { return Vec2(x, 640 - y); };
    tap(viewOf(200, 100));
    EXPECT_EQ(activated, 1);
    EXPECT_TRUE(log_.empty());  // the menu swallowed it
    tap(viewOf(400, 100));
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(log_.size(), 2u);  // passed through to the node below
    // Two separate reasons to refuse the same point: first a disabled menu with a visible item,
    // then an enabled menu with a hidden item. activated has to stay at 1 through both.
    menu->setEnabled(false);
    tap(viewOf(200, 100));
    item->setVisible(false);
    menu->setEnabled(true);
    tap(viewOf(200, 100));
    EXPECT_EQ(activated, 1);
}

TEST_F(EventsTest, NoInputDuringAFade) {
    auto n = Node::make();
    auto next = Scene::create();
    next->addChild(n);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("n", true, true), n.get());
    Engine::get().director().replaceScene(next);
    tap({10, 10});
    EXPECT_TRUE(log_.empty());
    // After these 15 frames only 14 have advanced the fade, so input is still blocked; the next
    // frame is the 15th that counts and ends it.
    frames(15);  // the frame that starts the fade counts no time
    tap({10, 10});
    EXPECT_TRUE(log_.empty());
    frames(1);
    tap({10, 10});
    EXPECT_EQ(log_.size(), 2u);
}

// The ranking is kept between events; each change of the graph or of the listeners shows in the next one.
TEST_F(EventsTest, TheRankingFollowsEveryChangeOfTheGraph) {
    auto a = Node::make(), b = Node::make(), holder = Node::make();
    scene_->addChild(a, 1);
    scene_->addChild(b, 2);
    scene_->addChild(holder, 0);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("a", true, true), a.get());
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("b", true, true), b.get());
    // The recorders in this test claim and swallow, so the first entry names the topmost listener.
    // An empty string means nobody heard the tap.
    auto first = [this] {
        log_.clear();
        tap({10, 10});
        return log_.empty() ? std::string() : log_.front();
    };
    EXPECT_EQ(first(), "b:began");
    a->setLocalZOrder(3);
    EXPECT_EQ(first(), "a:began");
    b->setGlobalZOrder(1);
    EXPECT_EQ(first(), "b:began");
    // Passing false keeps the listener registered, so b can come first again later without being
    // added a second time.
    b->removeFromParent(false);  // off stage: hears nothing, even though it is still registered
    EXPECT_EQ(first(), "a:began");
    holder->addChild(b);  // back, under a node that paints below a
    b->setGlobalZOrder(0);
    EXPECT_EQ(first(), "a:began");
    // b keeps its own z values: raising holder to 4 lifts the whole branch above a, which is at 3.
    holder->setLocalZOrder(4);
    EXPECT_EQ(first(), "b:began");
    auto c = Node::make();
    scene_->addChild(c, 9);
    auto lc = recorder("c", true, true);
    dispatcher().addEventListenerWithSceneGraphPriority(lc, c.get());
    EXPECT_EQ(first(), "c:began");
    dispatcher().removeEventListener(lc.get());
    EXPECT_EQ(first(), "b:began");
    // A raw pointer is enough for the later removeChild, since the scene keeps holder alive and
    // holder keeps b alive after the local pointers are reset.
    Node* held = holder.get();
    b.reset();
    holder.reset();
    EXPECT_EQ(first(), "b:began") << "the scene still holds both";
    scene_->removeChild(held);  // destroyed now, b with it, and its listener goes along
    EXPECT_EQ(first(), "a:began");
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
}

// A listener that is removed is let go at once, not held by a kept order.
TEST_F(EventsTest, ARemovedListenerIsReleased) {
    auto n = Node::make();
    scene_->addChild(n);
    auto l = recorder("n", false, false);
    std::weak_ptr<TouchListener> watch = l;
    dispatcher().addEventListenerWithSceneGraphPriority(l, n.get());
    // This tap makes the dispatcher rank its listeners, so that a kept order exists which could
    // still hold the listener.
    tap({10, 10});
    dispatcher().removeEventListener(l.get());
    l.reset();
    EXPECT_TRUE(watch.expired());
}

// Many listeners coming and going in every way: those left keep their order and hear every event.
TEST_F(EventsTest, ListenersLeftAfterManyRemovalsKeepTheirOrder) {
    std::vector<std::shared_ptr<Node>> nodes;
    std::vector<std::shared_ptr<TouchListener>> listeners;
    for (int i = 0; i < 120; ++i) {
        nodes.push_back(Node::make());
        scene_->addChild(nodes.back(), i);  // later ones on top
        listeners.push_back(recorder(std::to_string(i), false, false));
        dispatcher().addEventListenerWithSceneGraphPriority(listeners.back(), nodes.back().get());
    }
    auto keyboard = std::make_shared<KeyboardListener>();
    keyboard->setInternal(true);
    dispatcher().addEventListenerWithFixedPriority(keyboard, 1);
    // Nodes with remainder 0 are destroyed, listeners with remainder 1 are removed, the rest stay.
    // That takes 30 + 30 from 120, and the keyboard listener makes it 60 + 1 = 61. After
    // removeFromParent the vector holds the last reference, so the reset is what destroys the
    // node.
    for (int i = 0; i < 120; ++i) {
        if (i % 4 == 0) nodes[static_cast<size_t>(i)]->removeFromParent();  // destroyed below
        if (i % 4 == 1) dispatcher().removeEventListener(listeners[static_cast<size_t>(i)].get());
        if (i % 4 == 0) nodes[static_cast<size_t>(i)].reset();
    }
    EXPECT_EQ(dispatcher().listenerCount(), 61u);
    tap({10, 10});
    std::vector<std::string> expected;
    // Later nodes lie on top, so the expected order runs downwards: 119, 118, 115, 114 and so on
    // to 3, 2.
    for (int i = 119; i >= 0; --i)
        if (i % 4 >= 2) expected.push_back(std::to_string(i) + ":began");
    EXPECT_EQ(log_, expected);
    // A removed listener can be registered again, and node 1 is still in the scene.
    // removeAllEventListeners then has to clear it along with the 60 others.
    dispatcher().addEventListenerWithSceneGraphPriority(listeners[1], nodes[1].get());  // back again
    dispatcher().removeAllEventListeners();
    EXPECT_EQ(dispatcher().listenerCount(), 1u) << "only the internal one";
    log_.clear();
    tap({10, 10});
    EXPECT_TRUE(log_.empty());
}

}  // namespace

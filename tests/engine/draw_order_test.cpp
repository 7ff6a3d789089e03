/*
 * Checks the order in which a node tree is painted and that it follows changes to the tree. Each
 * test starts from root with children a and b, and c under a. drawOrder yields the visible nodes
 * with their transform and opacity, while paintOrder ranks hidden ones too. The tests turn these
 * into strings of names and compare again after a change, so a stale kept order shows at once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/DrawOrder.h"
#include "engine/scene/Node.h"
#include "tests/support/EngineFixture.h"

using namespace stage;

namespace {

class DrawOrderTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root_ = named("root");
        a_ = named("a");
        b_ = named("b");
        c_ = named("c");
        root_->addChild(a_, 0);
        root_->addChild(b_, 1);
        // Local z -1 puts c below its own parent, hence "root c a b" at the start.
        a_->addChild(c_, -1);
    }
    static std::shared_ptr<Node> named(const std::string& n) {
        auto node = Node::make();
        node->setName(n);
        return node;
    }
    std::string painted() {
        std::string out;
        for (const DrawItem& item : drawOrder(*root_)) out += item.node->name() + " ";
        return out;
    }
    std::string ranked() {
        std::string out;
        for (Node* n : paintOrder(*root_)) out += n->name() + " ";
        return out;
    }

public:  // the change table reaches them through the fixture
    // C++ lets a derived test class reach protected members only through its own type, and the
    // lambdas hold a plain DrawOrderTest&.
    std::shared_ptr<Node> root_, a_, b_, c_;
};

// The order is kept between frames; every change of the tree shows in the very next one.
TEST_F(DrawOrderTest, EveryChangeOfTheTreeShowsInTheNextFrame) {
    struct Case {
        const char* what;
        std::function<void(DrawOrderTest&)> change;
        const char* painted;
        const char* ranked;
    };
    // The rows are cumulative: each change works on the tree the previous row left, so they cannot
    // be reordered. Hiding a hides c too, although its global z of 1 sorts it apart from a.
    // Removing b takes d along. Once moved, c has local z 5 against 2 for a, so resetting its
    // global z changes nothing.
    const std::vector<Case> cases = {
        {"as built", [](DrawOrderTest&) {}, "root c a b ", "root c a b "},
        {"local z", [](DrawOrderTest& t) { t.a_->setLocalZOrder(2); }, "root b c a ", "root b c a "},
        {"global z", [](DrawOrderTest& t) { t.c_->setGlobalZOrder(1); }, "root b a c ", "root b a c "},
        {"hidden branch", [](DrawOrderTest& t) { t.a_->setVisible(false); }, "root b ", "root b a c "},
        {"shown again", [](DrawOrderTest& t) { t.a_->setVisible(true); }, "root b a c ", "root b a c "},
        {"child added", [](DrawOrderTest& t) { t.b_->addChild(named("d"), 0); }, "root b d a c ", "root b d a c "},
        {"child removed", [](DrawOrderTest& t) { t.b_->removeFromParent(); }, "root a c ", "root a c "},
        {"moved over", [](DrawOrderTest& t) { t.root_->addChild(t.c_, 5); }, "root a c ", "root a c "},
        {"global z back", [](DrawOrderTest& t) { t.c_->setGlobalZOrder(0); }, "root a c ", "root a c "},
        {"under the root", [](DrawOrderTest& t) { t.c_->setLocalZOrder(-3); }, "c root a ", "c root a "},
    };
    for (const Case& c : cases) {
        c.change(*this);
        EXPECT_EQ(painted(), c.painted) << c.what;
        EXPECT_EQ(ranked(), c.ranked) << c.what;
    }
}

TEST_F(DrawOrderTest, TransformsAndOpacityFollowEveryFrame) {
    a_->setPosition(10, 0);
    c_->setPosition(0, 5);
    a_->setOpacity(51);
    auto find = [](const std::vector<DrawItem>& items, Node* n) {
        for (const DrawItem& i : items)
            if (i.node == n) return i;
        return DrawItem{};
    };
    // Opacity multiplies down the tree: 0.5 passed in, times 51/255 = 0.2 for a, gives 0.1 for c.
    // Positions add up, and parentWorld stops at a.
    auto first = drawOrder(*root_, Affine::identity(), 0.5f);
    EXPECT_EQ(find(first, c_.get()).world.apply({0, 0}), Vec2(10, 5));
    EXPECT_FLOAT_EQ(find(first, c_.get()).opacity, 0.1f);
    EXPECT_EQ(find(first, c_.get()).parentWorld.apply({0, 0}), Vec2(10, 0));
    a_->setPosition(20, 0);  // no change of the tree: only the positions move
    a_->setOpacity(255);
    auto second = drawOrder(*root_);
    EXPECT_EQ(find(second, c_.get()).world.apply({0, 0}), Vec2(20, 5));
    EXPECT_FLOAT_EQ(find(second, c_.get()).opacity, 1.0f);
    root_->setVisible(false);
    EXPECT_TRUE(drawOrder(*root_).empty());
}

// Two trees drawn in turn (the two scenes of a fade) each keep their own order.
TEST_F(DrawOrderTest, TreesDrawnInTurnKeepTheirOwnOrder) {
    auto other = named("other");
    other->addChild(named("x"), 1);
    other->addChild(named("y"), 0);
    // The later rounds read each order again after the other tree was drawn, so one order shared
    // by both would fail here.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(painted(), "root c a b ");
        std::string o;
        for (const DrawItem& item : drawOrder(*other)) o += item.node->name() + " ";
        EXPECT_EQ(o, "other y x ");
    }
}

}  // namespace

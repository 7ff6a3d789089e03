// A chain of items that answer one at a time, in order, each hinted by a looped animation of its area's
// timeline: the first ones are carried by the finger to a target, the last may be a tapped machine (an
// oven, a juice machine, the topping button). Every activity carries its items on chains: the cake-making
// and the cupcake scenes one for each area, shopping and decoration one each.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace stage {
class Node;
class Timeline;
}  // namespace stage

namespace cake {

class ActivityScene;

// When a carried item lands on its target.
enum class DropRule {
    BoxesOverlap,  // the item's box overlaps the target's box
    FingerInside,  // the finger is inside the target's box (shopping's trolley)
};

// How a chain's items behave where the activities differ; the defaults are the kitchen's.
struct ChainRules {
    DropRule drop = DropRule::BoxesOverlap;
    bool stripSendsHome = true;   // a carried item touching the top strip goes home
    bool pickUpAnimation = true;  // a pick-up stops the area's timeline and plays "itemEmpty" + index
    // In place of the looped hint animation (shopping marks its goods with a star instead).
    std::function<void(int)> hint;
    std::function<void(int)> pickedUp;   // after item i has been picked up
    std::function<void(int)> goingHome;  // item i starts its way home
};

class ItemChain {
public:
    // items: item 0 first; the first `draggable` are carried to target, the others are tapped. The area's
    // animations are named prefix + "itemAni" / "itemEmpty" / "itemDrop" + index. The homes are taken later
    // (takeHomes), once the items stand where they return to.
    void setup(ActivityScene* scene, std::vector<stage::Node*> items, int draggable, stage::Node* target,
               stage::Timeline* timeline, std::string prefix, ChainRules rules = {});

    int size() const { return static_cast<int>(items_.size()); }
    bool inRange(int i) const { return i >= 0 && i < size(); }
    stage::Node* item(int i) const { return inRange(i) ? items_[i] : nullptr; }
    bool active(int i) const { return inRange(i) && active_[i]; }
    bool dragging(int i) const { return inRange(i) && dragging_[i]; }
    stage::Vec2 home(int i) const { return inRange(i) ? homes_[i] : stage::Vec2(); }
    int current() const { return current_; }
    stage::Node* target() const { return target_; }
    stage::Timeline* timeline() const { return timeline_; }

    // The items' present positions become where they return when released.
    void takeHomes();
    void setHome(int i, stage::Vec2 home);

    void hint(int i);      // the item's looped hint animation
    void activate(int i);  // the item answers a touch
    void advance();        // hints the item after the one last picked up and makes it answer
    void playDrop();       // the drop animation of the item last picked up
    void hideCurrent();

    // A touch on the chain's answering items, in order: a draggable one is picked up (true: the touch
    // drags it); a tapped one runs onTap, then stops answering.
    bool pickUp(stage::Vec2 p, const std::function<void()>& onTap);
    // The dragged item follows the finger; touching the top strip sends it home, reaching the target (by
    // the chain's drop rule) drops it (the strip first, so an item touching both goes home) and onDrop gets
    // its index.
    void drag(stage::Vec2 p, const std::function<void(int)>& onDrop);
    // A released item goes home.
    void release();
    // The item glides back in 0.3 s; touches wait for it, then its hint plays again.
    void sendHome();

private:
    ActivityScene* scene_ = nullptr;
    std::vector<stage::Node*> items_;
    std::vector<bool> active_;
    std::vector<bool> dragging_;
    std::vector<stage::Vec2> homes_;
    int draggable_ = 0;
    int current_ = 0;
    stage::Node* target_ = nullptr;
    stage::Timeline* timeline_ = nullptr;
    std::string prefix_;
    ChainRules rules_;
};

}  // namespace cake

/*
 * Tracks which items answer touches, which one is carried and where each returns. activate lets an
 * item answer, pickUp makes it current, and drag moves it until it drops on the target or goes
 * home. playDrop, hideCurrent and advance all act on current_, so they belong between an item's
 * drop and the next pick-up. setup comes first, and the homes must be set before an item is sent
 * back.
 */
#include "game/activities/ItemChain.h"

#include <utility>

#include "engine/actions/Action.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/Timeline.h"
#include "game/activities/ActivityScene.h"

namespace cake {

using namespace stage;

namespace {
constexpr double kHomeTravel = 0.3;
}

void ItemChain::setup(ActivityScene* scene, std::vector<Node*> items, int draggable, Node* target, Timeline* timeline,
                      std::string prefix, ChainRules rules) {
    scene_ = scene;
    items_ = std::move(items);
    active_.assign(items_.size(), false);
    dragging_.assign(items_.size(), false);
    homes_.assign(items_.size(), Vec2());
    draggable_ = draggable;
    current_ = 0;
    target_ = target;
    timeline_ = timeline;
    prefix_ = std::move(prefix);
    rules_ = std::move(rules);
}

void ItemChain::takeHomes() {
    for (int i = 0; i < size(); ++i) homes_[i] = items_[i] ? items_[i]->position() : Vec2();
}

void ItemChain::setHome(int i, Vec2 home) {
    if (inRange(i)) homes_[i] = home;
}

void ItemChain::hint(int i) {
    if (rules_.hint) rules_.hint(i);
    else timeline_->play(prefix_ + "itemAni" + std::to_string(i), true);
}

void ItemChain::activate(int i) {
    if (inRange(i)) active_[i] = true;
}

// A tap leaves current_ alone, so this counts from the item last carried: after cake item 8 it
// wakes the oven, item 9. Past the end it does nothing.
void ItemChain::advance() {
    int next = current_ + 1;
    if (!inRange(next)) return;
    hint(next);
    activate(next);
}

void ItemChain::playDrop() { timeline_->play(prefix_ + "itemDrop" + std::to_string(current_), false); }

void ItemChain::hideCurrent() {
    if (Node* item = this->item(current_)) item->setVisible(false);
}

bool ItemChain::pickUp(Vec2 p, const std::function<void()>& onTap) {
    for (int i = 0; i < size(); ++i) {
        if (!active_[i] || !hits(items_[i], p)) continue;
        scene_->playEffect("sounds/selection.mp3", false);
        if (i < draggable_) {
            if (rules_.pickUpAnimation) {
                timeline_->stop();
                timeline_->play(prefix_ + "itemEmpty" + std::to_string(i), false);
            }
            current_ = i;
            dragging_[i] = true;
            if (rules_.pickedUp) rules_.pickedUp(i);
            return true;
        }
        onTap();
        // Cleared after onTap, so an activation made directly inside onTap is lost; the door
        // reaction wakes the oven again in a delayed step.
        active_[i] = false;
    }
    return false;
}

void ItemChain::drag(Vec2 p, const std::function<void(int)>& onDrop) {
    int k = current_;
    if (k < 0 || k >= draggable_ || !dragging_[k]) return;
    Node* node = items_[k];
    if (!node) return;
    node->setPosition(p);
    const bool reached = rules_.drop == DropRule::FingerInside ? hits(target_, p) : overlaps(node, target_);
    if (rules_.stripSendsHome && overlaps(node, scene_->topStrip())) {
        sendHome();
    } else if (reached) {
        // Cleared before onDrop, so later moves and the release skip the dropped item instead of
        // sending it home.
        active_[k] = false;
        dragging_[k] = false;
        onDrop(k);
    }
}

void ItemChain::release() {
    if (dragging(current_)) sendHome();
}

void ItemChain::sendHome() {
    scene_->setTouchLocked(true);
    // active_ stays set, so the item can be picked up again after its return.
    dragging_[current_] = false;
    if (rules_.goingHome) rules_.goingHome(current_);
    if (Node* node = items_[current_]) node->runAction(moveTo(kHomeTravel, homes_[current_]));
    // The wait equals the glide, so touches open as the item arrives. current_ is read when the
    // step runs, which relies on no other pick-up in between.
    scene_->runSteps({{kHomeTravel, [this] {
                           scene_->setTouchLocked(false);
                           hint(current_);
                       }}});
}

}  // namespace cake

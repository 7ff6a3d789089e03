/*
 * Keeps the scene tree and what hangs on it. Parents own their children through shared pointers
 * and children point back with raw ones; transforms and opacity are combined along the parent
 * chain on demand, not cached. Entering, leaving and cleanup pass from a node down to its
 * descendants, while actions, updates and listeners are handed to the engine's scheduler and event
 * dispatcher when an engine is running. Changes to a tree's shape raise one counter shared by all
 * trees.
 */
#include "engine/scene/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "engine/core/Scheduler.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Physics.h"

namespace stage {

namespace {
// Shared by all trees and raised before use, so the node added or restacked last has the highest
// number.
unsigned g_arrival = 0;
std::atomic<unsigned long long> g_graphVersion{0};

void graphChanged() { g_graphVersion.fetch_add(1, std::memory_order_relaxed); }

// Null while no engine runs; callers then do nothing.
Scheduler* scheduler() { return Engine::running() ? &Engine::get().scheduler() : nullptr; }
}  // namespace

Node::~Node() {
    graphChanged();
    // Children are released with the vector; they never outlive a pointer to us.
    for (auto& c : children_) c->parent_ = nullptr;
    // Nodes may outlive the engine, hence the check.
    if (Engine::running()) {
        Engine::get().scheduler().forgetTarget(this);
        Engine::get().events().removeListenersForNode(this);
    }
}

// A node at 128 under a parent at 128 gives 128/255 * 128/255, about 0.25.
float Node::displayedOpacity() const {
    float o = opacity_ / 255.0f;
    for (Node* p = parent_; p; p = p->parent_) o *= p->opacity_ / 255.0f;
    return o;
}

// Takes a new arrival number even when z is unchanged, so the node moves above siblings of equal
// z.
void Node::setLocalZOrder(int z) {
    localZ_ = z;
    orderOfArrival_ = ++g_arrival;
    graphChanged();
}

void Node::setGlobalZOrder(float z) {
    if (z == globalZ_) return;
    globalZ_ = z;
    graphChanged();
}

void Node::setName(std::string n) {
    if (n == name_) return;
    name_ = std::move(n);
    graphChanged();
}

unsigned long long Node::graphVersion() { return g_graphVersion.load(std::memory_order_relaxed); }

void Node::addChild(Ptr child) {
    // Read before the call below: the order of evaluating arguments is unspecified, so child could
    // already be moved from.
    int z = child ? child->localZ_ : 0;
    addChild(std::move(child), z);
}

void Node::addChild(Ptr child, int localZ) {
    if (!child) return;
    Node* c = child.get();  // kept alive by children_ once moved in
    // No cleanup, so a node that changes parents keeps its actions and listeners. Our own pointer
    // keeps it alive when the old parent lets go.
    if (c->parent_) c->removeFromParent(false);
    c->localZ_ = localZ;
    c->orderOfArrival_ = ++g_arrival;
    c->parent_ = this;
    children_.push_back(std::move(child));
    graphChanged();
    // Under a parent that is not running, the child enters later, when the parent's onEnter
    // reaches it.
    if (running_) {
        c->onEnter();
        c->onEnterTransitionDidFinish();
    }
}

void Node::addChild(Ptr child, int localZ, const std::string& name) {
    if (!child) return;
    // Named before it is attached, so enter handlers already see the name.
    child->setName(name);
    addChild(std::move(child), localZ);
}

Node* Node::getChildByName(const std::string& name) const {
    for (const auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

// A child's whole subtree is searched before its next sibling, so a deeper match can win over a
// later direct child.
Node* Node::findDescendant(const std::string& name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) return c.get();
        if (Node* n = c->findDescendant(name)) return n;
    }
    return nullptr;
}

// The child leaves the list before its exit handlers run, so a handler that removes it again finds
// nothing to remove. parent_ stays set until the handlers and cleanup are done.
void Node::detachChild(size_t index, bool cleanupChild) {
    Ptr child = children_[index];  // keeps it alive through its exit handlers
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    graphChanged();
    if (child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanupChild) child->cleanup();
    child->parent_ = nullptr;
}

void Node::removeChild(Node* child, bool cleanupChild) {
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) {
            detachChild(i, cleanupChild);
            return;
        }
    }
}

void Node::removeFromParent(bool cleanupChild) {
    if (parent_) parent_->removeChild(this, cleanupChild);
}

void Node::removeAllChildren(bool cleanupChild) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanupChild);
}

std::vector<Node*> Node::sortedChildren() const {
    std::vector<Node*> out;
    out.reserve(children_.size());
    for (const auto& c : children_) out.push_back(c.get());
    // Nodes with (z, arrival) of (0, 5), (-1, 9) and (0, 3) come out as (-1, 9), (0, 3), (0, 5).
    std::stable_sort(out.begin(), out.end(), [](Node* a, Node* b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    return out;
}

Affine Node::nodeToParentTransform() const {
    // translate(position) * rotate(-rotation) * scale * translate(-anchor in points)
    float rad = -rotation_ * std::numbers::pi_v<float> / 180.0f;
    float cs = std::cos(rad), sn = std::sin(rad);
    if (rotation_ == 0) cs = 1, sn = 0;
    // With size 100x50, anchor (0.5, 0.5), scale 2, no rotation and position (200, 100), the
    // anchor is (50, 25) and the translation (100, 50), so the anchor point lands on the position.
    float ax = anchor_.x * size_.width, ay = anchor_.y * size_.height;
    Affine t;
    t.a = cs * scaleX_;
    t.b = sn * scaleX_;
    t.c = -sn * scaleY_;
    t.d = cs * scaleY_;
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    for (Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Affine Node::worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }

Vec2 Node::convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
Vec2 Node::convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }

Rect Node::boundingBox() const { return nodeToParentTransform().applyToRect(Rect(0, 0, size_.width, size_.height)); }

Rect Node::worldBoundingBox() const {
    return nodeToWorldTransform().applyToRect(Rect(0, 0, size_.width, size_.height));
}

void Node::onEnter() {
    // Set before the children enter, so a child added by a handler enters through addChild; not
    // being in the copy, it does not enter twice. Overrides must call this base, or the children
    // stay out.
    running_ = true;
    // Copy: an enter handler may add or remove siblings.
    auto kids = children_;
    for (auto& c : kids)
        if (c->parent_ == this) c->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    auto kids = children_;
    for (auto& c : kids)
        if (c->parent_ == this) c->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    auto kids = children_;
    for (auto& c : kids) c->onExitTransitionDidStart();
}

void Node::onExit() {
    // Cleared first, so a child that an exit handler adds to this node does not enter.
    running_ = false;
    auto kids = children_;
    for (auto& c : kids) c->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleUpdate();
    if (Engine::running()) Engine::get().events().removeListenersForNode(this);
    auto kids = children_;
    for (auto& c : kids) c->cleanup();
}

Action* Node::runAction(std::shared_ptr<Action> action) {
    Scheduler* s = scheduler();
    if (!s || !action) return nullptr;
    return s->addAction(std::move(action), this);
}

void Node::stopAllActions() {
    if (Scheduler* s = scheduler()) s->removeAllActions(this);
}

void Node::stopAction(Action* action) {
    if (Scheduler* s = scheduler()) s->removeAction(action, this);
}

size_t Node::numberOfRunningActions() const {
    Scheduler* s = scheduler();
    return s ? s->actionCount(this) : 0;
}

void Node::scheduleUpdate() {
    Scheduler* s = scheduler();
    // The flag is left unset when there is no scheduler, so a later call can still register; once
    // set, it prevents a second registration.
    if (!s || updateScheduled_) return;
    updateScheduled_ = true;
    s->addUpdate(this);
}

void Node::unscheduleUpdate() {
    if (!updateScheduled_) return;
    updateScheduled_ = false;
    if (Scheduler* s = scheduler()) s->removeUpdate(this);
}

void Node::update(float) {}

void Node::setPhysicsBody(std::shared_ptr<PhysicsBody> body) {
    // The old link is cleared before the new one is set, so passing the current body again leaves
    // it linked.
    if (body_) body_->node_ = nullptr;
    body_ = std::move(body);
    if (body_) body_->node_ = this;
}

std::string Node::typeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The returned buffer is malloc'ed and must be freed here. If demangling fails, the mangled
    // name is used.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string full = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    // "stage::MenuItemImage" becomes "MenuItemImage".
    auto colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

}  // namespace stage

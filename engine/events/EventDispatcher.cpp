#include "engine/events/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/scene/Scene.h"

namespace stage {

Vec2 Touch::location() const { return Engine::get().director().convertToGL(location_); }

namespace {

// Draw order of the running scene: children below zero, the node, then the rest; then by global z.
void collectDrawOrder(Node* n, std::vector<Node*>& out) {
    auto kids = n->sortedChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) collectDrawOrder(kids[i], out);
    out.push_back(n);
    for (; i < kids.size(); ++i) collectDrawOrder(kids[i], out);
}

std::unordered_map<const Node*, size_t> drawRanks() {
    std::unordered_map<const Node*, size_t> ranks;
    Node* scene = Engine::get().director().runningScene();
    if (!scene) return ranks;
    std::vector<Node*> order;
    collectDrawOrder(scene, order);
    std::stable_sort(order.begin(), order.end(),
                     [](Node* a, Node* b) { return a->globalZOrder() < b->globalZOrder(); });
    for (size_t i = 0; i < order.size(); ++i) ranks[order[i]] = i;
    return ranks;
}

}  // namespace

void EventDispatcher::addEventListenerWithSceneGraphPriority(std::shared_ptr<EventListener> listener, Node* node) {
    if (!listener || !node || listener->registered_) return;
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    listener->registered_ = true;
    listeners_.push_back(std::move(listener));
}

void EventDispatcher::addEventListenerWithFixedPriority(std::shared_ptr<EventListener> listener, int priority) {
    if (!listener || priority == 0 || listener->registered_) return;
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->registered_ = true;
    listeners_.push_back(std::move(listener));
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    std::erase_if(listeners_, [&](const std::shared_ptr<EventListener>& l) {
        if (l.get() != listener) return false;
        l->registered_ = false;
        return true;
    });
}

void EventDispatcher::removeListenersForNode(Node* node) {
    std::erase_if(listeners_, [&](const std::shared_ptr<EventListener>& l) {
        if (l->node_ != node) return false;
        l->registered_ = false;
        return true;
    });
}

void EventDispatcher::removeAllEventListeners() {
    std::erase_if(listeners_, [](const std::shared_ptr<EventListener>& l) {
        if (l->internal_) return false;
        l->registered_ = false;
        return true;
    });
}

size_t EventDispatcher::listenerCount() const { return listeners_.size(); }

void EventDispatcher::clear() {
    for (auto& l : listeners_) l->registered_ = false;
    listeners_.clear();
}

bool EventDispatcher::deliverable(const EventListener& l) const {
    if (!l.registered_ || !l.enabled_) return false;
    return !l.node_ || l.node_->isRunning();
}

std::vector<std::shared_ptr<EventListener>> EventDispatcher::ordered(EventListener::Type type) const {
    std::vector<std::shared_ptr<EventListener>> out;
    for (const auto& l : listeners_)
        if (l->type() == type) out.push_back(l);
    bool anyNode = std::any_of(out.begin(), out.end(), [](auto& l) { return l->node_ != nullptr; });
    std::unordered_map<const Node*, size_t> ranks;
    if (anyNode) ranks = drawRanks();
    auto group = [](const EventListener& l) { return l.node_ ? 1 : (l.fixedPriority_ < 0 ? 0 : 2); };
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        int ga = group(*a), gb = group(*b);
        if (ga != gb) return ga < gb;
        if (ga == 1) {
            auto ra = ranks.find(a->node_), rb = ranks.find(b->node_);
            size_t va = ra == ranks.end() ? 0 : ra->second, vb = rb == ranks.end() ? 0 : rb->second;
            return va > vb;  // top-most first
        }
        return a->fixedPriority_ < b->fixedPriority_;
    });
    return out;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, Touch& touch) {
    if (!enabled_) return;
    // A snapshot: listeners added now wait for the next event; removed ones are skipped.
    auto list = ordered(EventListener::Type::TouchOneByOne);
    Event event;
    for (auto& base : list) {
        auto* l = static_cast<TouchListener*>(base.get());
        if (phase == TouchPhase::Began) {
            if (!deliverable(*l) || !l->onTouchBegan) continue;
            if (l->onTouchBegan(&touch, &event)) {
                l->claimed_.insert(touch.id());
                if (l->swallow_) break;
            }
        } else {
            if (!l->claimed_.count(touch.id())) continue;
            if (phase != TouchPhase::Moved) l->claimed_.erase(touch.id());
            if (!deliverable(*l)) continue;
            auto& fn = phase == TouchPhase::Moved     ? l->onTouchMoved
                       : phase == TouchPhase::Ended   ? l->onTouchEnded
                                                      : l->onTouchCancelled;
            if (fn) fn(&touch, &event);
            if (l->swallow_) break;
        }
        if (event.isStopped()) break;
    }
}

template <class L, class Fn>
void EventDispatcher::broadcast(EventListener::Type type, Fn&& call) {
    if (!enabled_) return;
    auto list = ordered(type);
    Event event;
    for (auto& base : list) {
        if (deliverable(*base)) call(static_cast<L&>(*base), event);
        if (event.isStopped()) break;
    }
}

void EventDispatcher::dispatchKeyReleased(KeyCode code) {
    broadcast<KeyboardListener>(EventListener::Type::Keyboard, [&](KeyboardListener& l, Event& e) {
        if (l.onKeyReleased) l.onKeyReleased(code, &e);
    });
}

void EventDispatcher::dispatchKeyPressed(KeyCode code) {
    broadcast<KeyboardListener>(EventListener::Type::Keyboard, [&](KeyboardListener& l, Event& e) {
        if (l.onKeyPressed) l.onKeyPressed(code, &e);
    });
}

void EventDispatcher::dispatchAcceleration(const Acceleration& acc) {
    broadcast<AccelerationListener>(EventListener::Type::Acceleration, [&](AccelerationListener& l, Event& e) {
        if (l.onAcceleration) l.onAcceleration(acc, &e);
    });
}

}  // namespace stage

/*
 * Keeps the registered listeners, sorts them by type on demand, and walks a sorted snapshot for
 * each input event. The listener vector owns them, while the slot map and the per-node lists hold
 * raw pointers into it, so adding and removing must update all three together. Both also drop the
 * cached orders, which the next dispatch rebuilds. Handlers may add or remove listeners in the
 * middle of a dispatch, because the snapshot keeps its listeners alive and each one is checked
 * again just before its call.
 */
#include "engine/events/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/render/DrawOrder.h"
#include "engine/scene/Scene.h"

namespace stage {

Vec2 Touch::location() const { return Engine::get().director().convertToGL(location_); }

void EventDispatcher::add(std::shared_ptr<EventListener> listener) {
    listener->registered_ = true;
    if (listener->node_) byNode_[listener->node_].push_back(listener.get());
    // The index is read before the push, so it is the slot the listener is about to take.
    slot_[listener.get()] = listeners_.size();
    listeners_.push_back(std::move(listener));
    orders_.clear();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(std::shared_ptr<EventListener> listener, Node* node) {
    if (!listener || !node || listener->registered_) return;
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    add(std::move(listener));
}

void EventDispatcher::addEventListenerWithFixedPriority(std::shared_ptr<EventListener> listener, int priority) {
    // Zero is refused because the sort would put it in the group after the node listeners, among
    // the positive priorities.
    if (!listener || priority == 0 || listener->registered_) return;
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    add(std::move(listener));
}

// Does nothing for a listener that is not registered. Callers sweep afterwards, not in between, so
// indices stay valid while they take out several.
void EventDispatcher::take(EventListener* listener) {
    auto it = slot_.find(listener);
    if (it == slot_.end()) return;
    const size_t i = it->second;
    slot_.erase(it);
    // Out of its node's list too, unless the caller took that list away whole.
    if (Node* node = listener->node_) {
        if (auto n = byNode_.find(node); n != byNode_.end()) {
            std::erase(n->second, listener);
            if (n->second.empty()) byNode_.erase(n);
        }
    }
    // Must come before the reset below, which may destroy the listener. A dispatch under way reads
    // this flag to skip it.
    listener->registered_ = false;
    // Let go now, not kept alive by a cached order; the hole is swept later.
    listeners_[i].reset();
    ++holes_;
    orders_.clear();
}

void EventDispatcher::sweep() {
    // With 100 slots, 40 holes stay (80 < 100) and 50 are swept. Below 32 holes nothing is moved,
    // however short the list.
    if (holes_ < 32 || holes_ * 2 < listeners_.size()) return;
    std::erase(listeners_, nullptr);
    holes_ = 0;
    // Closing the holes shifts the later listeners down, so every stored index is rewritten.
    for (size_t i = 0; i < listeners_.size(); ++i) slot_[listeners_[i].get()] = i;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    take(listener);
    sweep();
}

void EventDispatcher::removeListenersForNode(Node* node) {
    // Every node leaving for good comes here: it costs only its own listeners.
    auto it = byNode_.find(node);
    if (it == byNode_.end()) return;
    // The list is moved out and its map entry erased first, so take finds no list for this node
    // and cannot shrink the one being walked.
    const std::vector<EventListener*> gone = std::move(it->second);
    byNode_.erase(it);
    for (EventListener* l : gone) take(l);
    sweep();
}

void EventDispatcher::removeAllEventListeners() {
    for (size_t i = 0; i < listeners_.size(); ++i) {
        EventListener* l = listeners_[i].get();
        if (l && !l->internal_) take(l);
    }
    sweep();
}

size_t EventDispatcher::listenerCount() const { return listeners_.size() - holes_; }

void EventDispatcher::clear() {
    // Unmarked so that a running dispatch skips them and they can be registered again later.
    for (auto& l : listeners_)
        if (l) l->registered_ = false;
    listeners_.clear();
    slot_.clear();
    byNode_.clear();
    holes_ = 0;
    orders_.clear();
}

// Asked right before each call rather than when sorting, since an earlier handler may have
// disabled the listener or taken its node off stage.
bool EventDispatcher::deliverable(const EventListener& l) const {
    if (!l.registered_ || !l.enabled_) return false;
    return !l.node_ || l.node_->isRunning();
}

EventDispatcher::Snapshot EventDispatcher::ordered(EventListener::Type type) {
    Order& cached = orders_[type];
    Node* scene = Engine::get().director().runningScene();
    // Kept until a listener comes or goes (which drops every order), or, when a listener is bound to a node,
    // until the graph changes.
    if (cached.list && (!cached.anyNode || (cached.scene == scene && cached.graph == Node::graphVersion())))
        return cached.list;

    auto out = std::make_shared<std::vector<std::shared_ptr<EventListener>>>();
    for (const auto& l : listeners_)
        if (l && l->type() == type) out->push_back(l);
    const bool anyNode = std::any_of(out->begin(), out->end(), [](auto& l) { return l->node_ != nullptr; });
    // Ranks in paint order of the running scene, for the listeners' nodes only; a node elsewhere ranks 0.
    std::unordered_map<const Node*, size_t> ranks;
    if (anyNode && scene) {
        for (const auto& l : *out)
            if (l->node_) ranks.emplace(l->node_, 0);
        const std::vector<Node*>& order = paintOrder(*scene);
        for (size_t i = 0; i < order.size(); ++i)
            if (auto it = ranks.find(order[i]); it != ranks.end()) it->second = i;
    }
    // Example: priorities 3 and -5 and nodes painted 2nd and 7th give -5, the 7th, the 2nd, then
    // 3. The sort is stable, so equal listeners keep the order they were added in.
    auto group = [](const EventListener& l) { return l.node_ ? 1 : (l.fixedPriority_ < 0 ? 0 : 2); };
    std::stable_sort(out->begin(), out->end(), [&](const auto& a, const auto& b) {
        int ga = group(*a), gb = group(*b);
        if (ga != gb) return ga < gb;
        if (ga == 1) {
            auto ra = ranks.find(a->node_), rb = ranks.find(b->node_);
            size_t va = ra == ranks.end() ? 0 : ra->second, vb = rb == ranks.end() ? 0 : rb->second;
            return va > vb;  // top-most first
        }
        return a->fixedPriority_ < b->fixedPriority_;
    });
    cached = Order{std::move(out), Node::graphVersion(), scene, anyNode};
    return cached.list;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, Touch& touch) {
    if (!enabled_) return;
    // A snapshot: listeners added now wait for the next event; removed ones are skipped.
    const Snapshot list = ordered(EventListener::Type::TouchOneByOne);
    Event event;
    for (auto& base : *list) {
        auto* l = static_cast<TouchListener*>(base.get());
        if (phase == TouchPhase::Began) {
            if (!deliverable(*l) || !l->onTouchBegan) continue;
            if (l->onTouchBegan(&touch, &event)) {
                // The claim ties this touch id to the listener: later phases go only to listeners
                // that hold it.
                l->claimed_.insert(touch.id());
                if (l->swallow_) break;
            }
        } else {
            if (!l->claimed_.count(touch.id())) continue;
            // Released before the deliverable check, so a listener disabled during the touch does
            // not keep a stale claim on an id that may be used again.
            if (phase != TouchPhase::Moved) l->claimed_.erase(touch.id());
            if (!deliverable(*l)) continue;
            auto& fn = phase == TouchPhase::Moved   ? l->onTouchMoved
                       : phase == TouchPhase::Ended ? l->onTouchEnded
                                                    : l->onTouchCancelled;
            if (fn) fn(&touch, &event);
            // A swallowing listener ends the walk even if it has no handler for this phase.
            if (l->swallow_) break;
        }
        if (event.isStopped()) break;
    }
}

// The cast to L relies on the caller passing the matching type, since the snapshot holds listeners
// of that type only.
template <class L, class Fn>
void EventDispatcher::broadcast(EventListener::Type type, Fn&& call) {
    if (!enabled_) return;
    const Snapshot list = ordered(type);
    Event event;
    for (auto& base : *list) {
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

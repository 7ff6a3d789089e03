// Delivers input to listeners in a fixed order: fixed priority < 0 (ascending), then listeners bound to
// nodes from the top-most drawn node down, then fixed priority > 0 (ascending).
#pragma once

#include <map>
#include <unordered_map>
#include <memory>
#include <vector>

#include "engine/events/Events.h"

namespace stage {

class EventDispatcher {
public:
    enum class TouchPhase { Began, Moved, Ended, Cancelled };

    void addEventListenerWithSceneGraphPriority(std::shared_ptr<EventListener> listener, Node* node);
    // Priority 0 is reserved for scene-graph listeners.
    void addEventListenerWithFixedPriority(std::shared_ptr<EventListener> listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeListenersForNode(Node* node);
    // Every listener but the engine's own.
    void removeAllEventListeners();
    size_t listenerCount() const;

    // Input is off during scene transitions.
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

    void dispatchTouch(TouchPhase phase, Touch& touch);
    void dispatchKeyReleased(KeyCode code);
    void dispatchKeyPressed(KeyCode code);
    void dispatchAcceleration(const Acceleration& acc);

    void clear();

private:
    // A dispatch walks the list it started with: listeners added meanwhile wait for the next event.
    using Snapshot = std::shared_ptr<const std::vector<std::shared_ptr<EventListener>>>;
    struct Order {
        Snapshot list;
        unsigned long long graph = 0;  // Node::graphVersion() it was built at
        const Node* scene = nullptr;
        bool anyNode = false;
    };
    Snapshot ordered(EventListener::Type type);
    void add(std::shared_ptr<EventListener> listener);
    void take(EventListener* listener);  // out of its slot and its node's list; the hole is left
    void sweep();                        // closes the holes once they are the majority
    bool deliverable(const EventListener& l) const;
    // Every deliverable listener of a type, in order, until one stops the event.
    template <class L, class Fn>
    void broadcast(EventListener::Type type, Fn&& call);

    // In the order they were added; a removed one leaves a hole (null) until a sweep, so that a node
    // leaving costs only its own listeners.
    std::vector<std::shared_ptr<EventListener>> listeners_;
    size_t holes_ = 0;
    std::unordered_map<const EventListener*, size_t> slot_;                // index in listeners_
    std::unordered_map<const Node*, std::vector<EventListener*>> byNode_;  // listeners bound to each node
    std::map<EventListener::Type, Order> orders_;
    bool enabled_ = true;
};

}  // namespace stage

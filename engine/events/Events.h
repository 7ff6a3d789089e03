// Input events and the listeners that receive them.
#pragma once

#include <functional>
#include <memory>
#include <set>

#include "engine/base/Geometry.h"

namespace stage {

class Node;

// Key codes of the engine's numbering that the game uses.
enum class KeyCode : int { None = 0, Back = 6, Backspace = 7 };

// Holds one pointer's contact. Moving it changes only the current point, so the start point stays
// where the pointer went down and a handler can measure a drag: down at (100, 200) and moved to
// (130, 200) is 30 pixels to the right.
class Touch {
public:
    Touch(int id, Vec2 viewLocation) : id_(id), location_(viewLocation), start_(viewLocation) {}
    int id() const { return id_; }
    Vec2 locationInView() const { return location_; }  // screen pixels, origin top left
    Vec2 startLocationInView() const { return start_; }
    // In design points, origin bottom left.
    Vec2 location() const;
    void moveTo(Vec2 viewLocation) { location_ = viewLocation; }

private:
    int id_;
    Vec2 location_;
    Vec2 start_;
};

struct Acceleration {
    double x = 0, y = 0, z = 0, timestamp = 0;
};

// These three carry no data; they exist to give the contact callbacks their signatures.
struct PhysicsContact {};
struct PhysicsContactPreSolve {};
struct PhysicsContactPostSolve {};

// Passed to every handler; a handler may stop the event from travelling further.
class Event {
public:
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    // Nothing sets this back to false, so an event object used for a second dispatch would start
    // out stopped.
    bool stopped_ = false;
};

// The base holds what every kind of listener shares. Each derived constructor passes its own type
// tag, which cannot change afterwards, so a cast chosen by the tag is valid as long as a new
// subclass gets a tag of its own.
class EventListener {
public:
    enum class Type { TouchOneByOne, Keyboard, Acceleration, PhysicsContact };
    explicit EventListener(Type t) : type_(t) {}
    virtual ~EventListener() = default;
    Type type() const { return type_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    // Engine-internal listeners survive "remove every listener".
    void setInternal(bool i) { internal_ = i; }
    bool isInternal() const { return internal_; }

private:
    // The registration fields below have no accessors: neither derived listeners nor game code can
    // touch them, only the dispatcher.
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool internal_ = false;
    bool registered_ = false;
    // A plain pointer that does not keep the node alive, so the binding must end before the node
    // is destroyed.
    Node* node_ = nullptr;  // scene-graph priority: the node it is bound to
    int fixedPriority_ = 0;
};

class TouchListener : public EventListener {
public:
    TouchListener() : EventListener(Type::TouchOneByOne) {}
    static std::shared_ptr<TouchListener> create() { return std::make_shared<TouchListener>(); }
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool swallowTouches() const { return swallow_; }

    // The callbacks of a listener start out empty, and calling an empty std::function throws, so
    // test one before calling it.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    friend class EventDispatcher;
    bool swallow_ = false;
    // Holds touch ids, not Touch pointers, so one listener can follow several pointers at once.
    // Hosts may use an id again, so an id left here after its touch ended would make a later touch
    // look claimed.
    std::set<int> claimed_;
};

class KeyboardListener : public EventListener {
public:
    KeyboardListener() : EventListener(Type::Keyboard) {}
    static std::shared_ptr<KeyboardListener> create() { return std::make_shared<KeyboardListener>(); }
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

class AccelerationListener : public EventListener {
public:
    explicit AccelerationListener(std::function<void(const Acceleration&, Event*)> fn)
        : EventListener(Type::Acceleration), onAcceleration(std::move(fn)) {}
    // The function is taken by value and moved along, so passing a temporary copies none of its
    // captured state.
    static std::shared_ptr<AccelerationListener> create(std::function<void(const Acceleration&, Event*)> fn) {
        return std::make_shared<AccelerationListener>(std::move(fn));
    }
    std::function<void(const Acceleration&, Event*)> onAcceleration;
};

class PhysicsContactListener : public EventListener {
public:
    PhysicsContactListener() : EventListener(Type::PhysicsContact) {}
    static std::shared_ptr<PhysicsContactListener> create() { return std::make_shared<PhysicsContactListener>(); }
    // Contact callbacks get no Event, so unlike the touch and key handlers they cannot call
    // stopPropagation.
    std::function<bool(PhysicsContact&)> onContactBegin;
    std::function<bool(PhysicsContact&, PhysicsContactPreSolve&)> onContactPreSolve;
    std::function<void(PhysicsContact&, const PhysicsContactPostSolve&)> onContactPostSolve;
};

}  // namespace stage

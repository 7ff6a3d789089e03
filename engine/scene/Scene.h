// Scenes (optionally with a physics world) and layers, the base of every screen of the game.
#pragma once

#include <memory>

#include "engine/events/Events.h"
#include "engine/scene/Node.h"
#include "engine/scene/Physics.h"

namespace stage {

class Scene : public Node {
public:
    Scene();
    static std::shared_ptr<Scene> create() { return std::make_shared<Scene>(); }
    static std::shared_ptr<Scene> createWithPhysics();
    PhysicsWorld* physicsWorld() const { return world_.get(); }

private:
    std::unique_ptr<PhysicsWorld> world_;
};

// A full-screen node whose handlers the game overrides; listeners are created by the game and bound to it.
class Layer : public Node {
public:
    Layer();
    // The engine layer's own initialisation; the game's set-ups call it first.
    virtual bool init();

    virtual bool onTouchBegan(Touch*, Event*) { return false; }
    virtual void onTouchMoved(Touch*, Event*) {}
    virtual void onTouchEnded(Touch*, Event*) {}
    virtual void onTouchCancelled(Touch*, Event*) {}
    virtual void onKeyReleased(KeyCode, Event*) {}
    virtual void onAcceleration(const Acceleration&, Event*) {}
};

}  // namespace stage

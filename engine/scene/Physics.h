// The least physics the game asks for: a world per scene and static edge boxes. Nothing ever collides.
#pragma once

#include <memory>

#include "engine/base/Geometry.h"

namespace stage {

class Node;

struct PhysicsMaterial {
    float density = 0, restitution = 0, friction = 0;
};

// A plain record of a box's shape and material; it computes nothing.
class PhysicsBody {
public:
    static std::shared_ptr<PhysicsBody> createEdgeBox(Size size, PhysicsMaterial material, float border,
                                                      Vec2 offset = {}) {
        auto b = std::make_shared<PhysicsBody>();
        b->size_ = size;
        b->material_ = material;
        b->border_ = border;
        b->offset_ = offset;
        return b;
    }
    Size size() const { return size_; }
    PhysicsMaterial material() const { return material_; }
    float border() const { return border_; }
    Vec2 offset() const { return offset_; }
    bool isDynamic() const { return false; }
    Node* node() const { return node_; }

private:
    // There is no setter for node_, so this friendship is how Node can fill it in.
    friend class Node;
    Size size_;
    PhysicsMaterial material_;
    float border_ = 0;
    Vec2 offset_;
    // Not owned: the pointer does not keep the node alive, and it is null until set.
    Node* node_ = nullptr;
};

// Holds a gravity vector and has no step function, so setting it moves nothing by itself.
class PhysicsWorld {
public:
    Vec2 gravity() const { return gravity_; }
    void setGravity(Vec2 g) { gravity_ = g; }

private:
    Vec2 gravity_{0, -98};
};

}  // namespace stage

// The scene-graph node: geometry, children, lifecycle and the actions it runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace stage {

class Action;
class PhysicsBody;

class Node : public std::enable_shared_from_this<Node> {
public:
    using Ptr = std::shared_ptr<Node>;

    template <class T = Node, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    virtual ~Node();

    // Geometry. Rotation is in degrees, clockwise. The anchor is relative to the content size.
    Vec2 position() const { return position_; }
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Vec2 anchorPoint() const { return anchor_; }
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Size contentSize() const { return size_; }
    virtual void setContentSize(Size s) { size_ = s; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
    }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float rotation() const { return rotation_; }
    void setRotation(float deg) { rotation_ = deg; }

    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    uint8_t opacity() const { return opacity_; }
    void setOpacity(uint8_t o) { opacity_ = o; }
    // Opacity multiplied down the parent chain, in [0, 1].
    float displayedOpacity() const;

    int localZOrder() const { return localZ_; }
    void setLocalZOrder(int z);
    float globalZOrder() const { return globalZ_; }
    void setGlobalZOrder(float z);

    const std::string& name() const { return name_; }
    void setName(std::string n);

    // Tree.
    Node* parent() const { return parent_; }
    const std::vector<Ptr>& children() const { return children_; }
    void addChild(Ptr child);
    void addChild(Ptr child, int localZ);
    void addChild(Ptr child, int localZ, const std::string& name);
    Node* getChildByName(const std::string& name) const;  // direct children only
    Node* findDescendant(const std::string& name) const;  // depth-first, this node excluded
    // Removing a child detaches it; with cleanup its actions stop and its listeners go (it left for good).
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    // Children in drawing order: by local z, equal values in insertion order.
    std::vector<Node*> sortedChildren() const;
    // Changes whenever any tree gains, loses, reorders (local or global z) or renames a node, so that what
    // is derived from a tree's shape (paint order, touch ranking, timeline bindings) can be kept until then.
    static unsigned long long graphVersion();

    // Transforms and boxes.
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const;
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;
    // The content rect mapped into the parent's space, axis-aligned; at scale 0 the point of the position.
    Rect boundingBox() const;
    // The content rect mapped into design (world) space, axis-aligned.
    Rect worldBoundingBox() const;

    // Lifecycle, called by the tree when this node joins or leaves the running scene.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and removes the node's listeners, for this node and its descendants.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // Actions. The node owns what it runs; actions of a node that is not on stage wait until it enters.
    Action* runAction(std::shared_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    size_t numberOfRunningActions() const;

    // Per-frame update, for nodes that simulate something (particles). Runs only while on stage.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);

    // Physics body (the least the game needs: a static edge box that never collides).
    void setPhysicsBody(std::shared_ptr<PhysicsBody> body);
    PhysicsBody* physicsBody() const { return body_.get(); }

    // The class name without namespace, for the trace and dumps.
    std::string typeName() const;

private:
    void detachChild(size_t index, bool cleanup);

    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    int localZ_ = 0;
    float globalZ_ = 0;
    unsigned orderOfArrival_ = 0;
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<Ptr> children_;
    bool running_ = false;
    bool updateScheduled_ = false;
    std::shared_ptr<PhysicsBody> body_;
};

}  // namespace stage

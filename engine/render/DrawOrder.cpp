#include "engine/render/DrawOrder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/scene/Node.h"

namespace stage {

namespace {

// A tree's shape, worked out once: its nodes parent first (so transforms flow down in one pass) and the
// paint order as indices into that list.
struct Shape {
    const Node* root = nullptr;
    unsigned long long version = 0;
    uint64_t lastUse = 0;
    std::vector<Node*> nodes;          // parent before child
    std::vector<int32_t> parent;       // index into nodes, -1 for the root
    std::vector<uint32_t> subtreeEnd;  // one past the last descendant, to skip a hidden branch
    std::vector<uint32_t> paint;       // indices into nodes, in paint order
    std::vector<Node*> paintNodes;
};

// Two scenes are drawn during a fade, and a capture may draw a third tree: a few shapes are kept.
constexpr size_t kShapes = 4;

struct ShapeCache {
    std::array<Shape, kShapes> shapes;
    uint64_t clock = 0;
    // Scratch reused from frame to frame.
    std::vector<Affine> world;
    std::vector<float> opacity;
    std::vector<uint8_t> shown;
    std::vector<DrawItem> items;
};

ShapeCache& cache() {
    thread_local ShapeCache c;
    return c;
}

// Indices are handed out on entry, so a parent comes before its children and a subtree is one range; the
// paint position is taken after the children below zero, as painting goes.
void visit(Node& n, int32_t parent, Shape& s) {
    const auto index = static_cast<uint32_t>(s.nodes.size());
    s.nodes.push_back(&n);
    s.parent.push_back(parent);
    s.subtreeEnd.push_back(0);
    const auto kids = n.sortedChildren();
    size_t k = 0;
    for (; k < kids.size() && kids[k]->localZOrder() < 0; ++k) visit(*kids[k], static_cast<int32_t>(index), s);
    s.paint.push_back(index);
    for (; k < kids.size(); ++k) visit(*kids[k], static_cast<int32_t>(index), s);
    s.subtreeEnd[index] = static_cast<uint32_t>(s.nodes.size());
}

void build(Shape& s, Node& root) {
    s.root = &root;
    s.version = Node::graphVersion();
    s.nodes.clear();
    s.parent.clear();
    s.subtreeEnd.clear();
    s.paint.clear();
    visit(root, -1, s);
    std::stable_sort(s.paint.begin(), s.paint.end(), [&s](uint32_t a, uint32_t b) {
        return s.nodes[a]->globalZOrder() < s.nodes[b]->globalZOrder();
    });
    s.paintNodes.clear();
    s.paintNodes.reserve(s.paint.size());
    for (uint32_t i : s.paint) s.paintNodes.push_back(s.nodes[i]);
}

Shape& shapeOf(Node& root) {
    ShapeCache& c = cache();
    const unsigned long long version = Node::graphVersion();
    Shape* slot = nullptr;
    for (Shape& s : c.shapes)
        if (s.root == &root && s.version == version) slot = &s;
    if (!slot) {
        slot = &c.shapes[0];
        for (Shape& s : c.shapes)
            if (s.lastUse < slot->lastUse) slot = &s;
        build(*slot, root);
    }
    slot->lastUse = ++c.clock;
    return *slot;
}

}  // namespace

const std::vector<DrawItem>& drawOrder(Node& root, const Affine& base, float baseOpacity) {
    ShapeCache& c = cache();
    std::vector<DrawItem>& out = c.items;
    out.clear();
    if (!root.isVisible()) return out;
    const Shape& s = shapeOf(root);
    const size_t n = s.nodes.size();
    c.world.resize(n);
    c.opacity.resize(n);
    c.shown.assign(n, 0);
    // Transforms and opacity are carried down in one pass, parent first; a hidden node skips its branch.
    for (uint32_t i = 0; i < n;) {
        Node* node = s.nodes[i];
        if (!node->isVisible()) {
            i = s.subtreeEnd[i];
            continue;
        }
        const int32_t p = s.parent[i];
        const Affine& parentWorld = p < 0 ? base : c.world[static_cast<size_t>(p)];
        const float parentOpacity = p < 0 ? baseOpacity : c.opacity[static_cast<size_t>(p)];
        c.world[i] = parentWorld * node->nodeToParentTransform();
        c.opacity[i] = parentOpacity * (node->opacity() / 255.0f);
        c.shown[i] = 1;
        ++i;
    }
    for (uint32_t i : s.paint) {
        if (!c.shown[i]) continue;
        const int32_t p = s.parent[i];
        out.push_back({s.nodes[i], c.world[i], c.opacity[i], p < 0 ? base : c.world[static_cast<size_t>(p)]});
    }
    return out;
}

const std::vector<Node*>& paintOrder(Node& root) { return shapeOf(root).paintNodes; }

}  // namespace stage

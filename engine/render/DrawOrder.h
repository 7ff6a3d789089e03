// The order in which a scene graph is painted: children with local z < 0, the node, the rest (equal local z in
// insertion order), then a stable sort by global z so that a higher global z paints later, whatever its branch.
#pragma once

#include <vector>

#include "engine/base/Geometry.h"

namespace stage {

class Node;

struct DrawItem {
    Node* node = nullptr;
    Affine world;        // node space to design space
    float opacity = 1;   // cascaded down the chain, 0..1
    Affine parentWorld;  // the parent's node space to design space (particles live there)
};

// Every visible node below and including root, in paint order. An invisible node hides its subtree.
// `base` maps root's parent space to design space (identity for a scene). The list is reused from frame to
// frame: it is valid until the next call on this thread.
const std::vector<DrawItem>& drawOrder(Node& root, const Affine& base = Affine::identity(), float baseOpacity = 1);

// Every node below and including root, shown or hidden, in paint order: what touches are ranked by.
// The order of a tree is worked out once and kept until a tree changes (Node::graphVersion); the result
// is valid until the next call on this thread.
const std::vector<Node*>& paintOrder(Node& root);

}  // namespace stage

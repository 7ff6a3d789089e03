#include "engine/render/DrawOrder.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace stage {

namespace {

// Transforms and opacity are carried down the walk instead of walking each node's parent chain again.
void collect(Node& n, const Affine& parentWorld, float parentOpacity, std::vector<DrawItem>& out) {
    if (!n.isVisible()) return;
    DrawItem item{&n, parentWorld * n.nodeToParentTransform(), parentOpacity * (n.opacity() / 255.0f),
                  parentWorld};
    auto kids = n.sortedChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) collect(*kids[i], item.world, item.opacity, out);
    out.push_back(item);
    for (; i < kids.size(); ++i) collect(*kids[i], item.world, item.opacity, out);
}

}  // namespace

std::vector<DrawItem> drawOrder(Node& root, const Affine& base, float baseOpacity) {
    std::vector<DrawItem> out;
    collect(root, base, baseOpacity, out);
    std::stable_sort(out.begin(), out.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.node->globalZOrder() < b.node->globalZOrder();
    });
    return out;
}

}  // namespace stage

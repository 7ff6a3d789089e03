#include "engine/scene/ProgressTimer.h"

#include <algorithm>

namespace stage {

ProgressTimer::ProgressTimer() { setAnchorPoint({0.5f, 0.5f}); }

std::shared_ptr<ProgressTimer> ProgressTimer::create(std::shared_ptr<Sprite> sprite) {
    auto p = std::make_shared<ProgressTimer>();
    p->sprite_ = std::move(sprite);
    if (p->sprite_) p->setContentSize(p->sprite_->contentSize());
    return p;
}

void ProgressTimer::setPercentage(float p) { percentage_ = std::clamp(p, 0.0f, 100.0f); }

Rect ProgressTimer::visibleRect() const {
    Size s = contentSize();
    float f = percentage_ / 100.0f;
    // Along each axis the visible length is f where the rate is 1 and the whole where it is 0.
    float w = s.width * (1 - rate_.x + rate_.x * f);
    float h = s.height * (1 - rate_.y + rate_.y * f);
    float x = (s.width - w) * midpoint_.x;
    float y = (s.height - h) * midpoint_.y;
    return {x, y, w, h};
}

}  // namespace stage

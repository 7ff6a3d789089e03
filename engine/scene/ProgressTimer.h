// A horizontal (or vertical) bar that shows a percentage of its sprite.
#pragma once

#include <memory>

#include "engine/scene/Sprite.h"

namespace stage {

class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };
    ProgressTimer();
    static std::shared_ptr<ProgressTimer> create(std::shared_ptr<Sprite> sprite);

    void setType(Type t) { type_ = t; }
    Type type() const { return type_; }
    // Which axes grow: (1, 0) only the width.
    void setBarChangeRate(Vec2 r) { rate_ = r; }
    Vec2 barChangeRate() const { return rate_; }
    // Where the bar grows from, relative: (0, 0.5) from the left edge.
    void setMidpoint(Vec2 m) { midpoint_ = m; }
    Vec2 midpoint() const { return midpoint_; }
    void setPercentage(float p);
    float percentage() const { return percentage_; }
    Sprite* sprite() const { return sprite_.get(); }

    // The visible part of the sprite, in its own coordinates.
    Rect visibleRect() const;

private:
    std::shared_ptr<Sprite> sprite_;
    Type type_ = Type::Radial;
    Vec2 rate_{1, 1};
    Vec2 midpoint_{0.5f, 0.5f};
    float percentage_ = 0;
};

}  // namespace stage

// Touches on a design grid, so that a recorded session replays exactly: a design point on a 1/64 grid (2^-14
// where no 1/64 point near the touch can be hit exactly), and the screen pixel that maps back onto exactly
// that point. Such points survive the trip through a script's text and through the 960 x 640 view of a
// replay bit for bit, so a recorded touch hits the very boxes it hit on the screen it came from.
#pragma once

#include "engine/base/Geometry.h"

namespace stage {

class View;

struct GridTouch {
    Vec2 design;
    Vec2 pixels;
};
GridTouch snapToDesignGrid(const View& view, Vec2 pixels);

}  // namespace stage

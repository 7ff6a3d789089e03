#include "engine/platform/DesignGrid.h"

#include <cmath>

#include "engine/core/View.h"

namespace stage {

namespace {

constexpr float kGrid = 64;         // design points are snapped to 1/64 where they can be...
constexpr int kGridTries = 8;       // (grid steps tried either way for a point whose pixel maps back exactly)
constexpr float kFineGrid = 16384;  // ...else to 2^-14
constexpr int kFineTries = 96;
constexpr int kUlpTries = 2;  // float steps tried either way around the pixel of a grid point

// A pixel p with toDesign(p) == g on one axis, found next to toView(g); false when there is none nearby.
template <class ToDesign>
bool pixelFor(float g, float first, ToDesign toDesign, float& out) {
    // The plain pixel first, then its neighbours nearest first.
    float up = first, down = first;
    if (toDesign(first) == g) return out = first, true;
    for (int i = 0; i < kUlpTries; ++i) {
        up = std::nextafter(up, INFINITY);
        down = std::nextafter(down, -INFINITY);
        if (toDesign(up) == g) return out = up, true;
        if (toDesign(down) == g) return out = down, true;
    }
    return false;
}

// The nearest value on a grid of 1/`grid` within `tries` steps that some pixel maps onto exactly.
template <class ToDesign, class ToView>
bool onGrid(float design, float grid, int tries, ToDesign toDesign, ToView toView, float& g, float& p) {
    float base = std::round(design * grid);
    for (int k = 0; k <= 2 * tries; ++k) {
        const int whole = (k + 1) / 2;  // 0, 1, 1, 2, 2...: alternately below and above
        float step = static_cast<float>(whole) * (k % 2 ? 1.f : -1.f);
        float candidate = (base + step) / grid;
        if (pixelFor(candidate, toView(candidate), toDesign, p)) {
            g = candidate;
            return true;
        }
    }
    return false;
}

// One axis: a short grid value when one is near, else one of the fine grid whose values a 960 x 640 view
// still maps back and forth without loss (below 320 the subtraction from 640 keeps 2^-14 exactly).
template <class ToDesign, class ToView>
void snapAxis(float design, ToDesign toDesign, ToView toView, float& g, float& p) {
    if (onGrid(design, kGrid, kGridTries, toDesign, toView, g, p)) return;
    if (onGrid(design, kFineGrid, kFineTries, toDesign, toView, g, p)) return;
    g = std::round(design * kFineGrid) / kFineGrid;
    p = toView(g);
}

}  // namespace

GridTouch snapToDesignGrid(const View& v, Vec2 pixels) {
    Vec2 d = v.toDesign(pixels);
    GridTouch t;
    // The view's own arithmetic, one axis at a time (each axis of the mapping depends on itself only).
    snapAxis(
        d.x,
        [&](float p) {
            return v.toDesign({p, 0}).x;
        },
        [&](float g) {
            return v.toView({g, 0}).x;
        },
        t.design.x, t.pixels.x);
    snapAxis(
        d.y,
        [&](float p) {
            return v.toDesign({0, p}).y;
        },
        [&](float g) {
            return v.toView({0, g}).y;
        },
        t.design.y, t.pixels.y);
    return t;
}

}  // namespace stage

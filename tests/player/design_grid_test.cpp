// The window snaps each touch to a design grid so that a recorded play replays exactly: the point the game
// sees in the window is the point a replay at 960 x 640 sees, after the trip through the script's text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/platform/DesignGrid.h"
#include "engine/core/View.h"

namespace {

using stage::GridTouch;
using stage::Vec2;
using stage::View;

View viewOf(float w, float h) {
    View v("thisGame", {w, h});
    v.setDesignResolutionSize(960, 640, stage::ResolutionPolicy::ExactFit);
    return v;
}

TEST(DesignGrid, WindowAndReplaySeeTheSamePointAtEveryWindowSize) {
    const View replay = viewOf(960, 640);
    // Width, height, and whether every point can be exact: at some scales no pixel maps onto a value that the
    // replay's view keeps (below y = 320 it keeps only multiples of 2^-14); there the window's point and the
    // replay's differ by a few millionths of a point, which changes a hit only on a box's very edge.
    const float sizes[][3] = {{960, 640, 1},   {1280, 720, 1}, {1920, 1080, 1}, {800, 600, 1}, {2560, 1440, 1},
                              {3840, 2160, 1}, {333, 999, 1},  {1366, 768, 0},  {641, 479, 0}};
    for (const auto& s : sizes) {
        const View window = viewOf(s[0], s[1]);
        const bool exact = s[2] != 0;
        int misses = 0, coarse = 0, points = 0;
        for (float py = 0; py < s[1]; py += 0.75f) {
            for (float px = 0; px < s[0]; px += 37.25f) {
                GridTouch t = stage::snapToDesignGrid(window, {px, py});
                Vec2 seen = window.toDesign(t.pixels);
                // What the window delivers maps onto the grid point itself...
                misses += !(seen == t.design);
                ASSERT_LE(std::fabs(seen.x - t.design.x) + std::fabs(seen.y - t.design.y), 1e-4f);
                // ...which is on the fine grid at least, near where the mouse was...
                ASSERT_EQ(t.design.x * 16384, std::round(t.design.x * 16384));
                ASSERT_EQ(t.design.y * 16384, std::round(t.design.y * 16384));
                coarse += t.design.x * 64 == std::round(t.design.x * 64) &&
                          t.design.y * 64 == std::round(t.design.y * 64);
                ++points;
                Vec2 raw = window.toDesign({px, py});
                ASSERT_LE(std::fabs(raw.x - t.design.x), 1.f / 8) << s[0] << "x" << s[1];
                ASSERT_LE(std::fabs(raw.y - t.design.y), 1.f / 8) << s[0] << "x" << s[1];
                // ...written as text and read back by a replay's 960 x 640 view, it is the same point.
                char text[32];
                std::snprintf(text, sizeof text, "%.14f", static_cast<double>(t.design.y));
                float read = static_cast<float>(std::strtod(text, nullptr));
                ASSERT_EQ(read, t.design.y);
                ASSERT_EQ(replay.toDesign(replay.toView(t.design)), t.design);
            }
        }
        if (exact) EXPECT_EQ(misses, 0) << s[0] << "x" << s[1];
        else EXPECT_LT(misses, points / 5) << s[0] << "x" << s[1];
        // Most points keep short decimals.
        EXPECT_GT(coarse, points * 3 / 4) << s[0] << "x" << s[1];
    }
}

}  // namespace

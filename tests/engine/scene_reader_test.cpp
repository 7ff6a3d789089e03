// Scene files are outside input: numbers of any size must turn into sane node values, never into
// out-of-range conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "engine/timeline/SceneDoc.h"

using namespace stage;

namespace {

// Splices the given members into the child after its name, so fields must be a non-empty,
// comma-separated list with no comma at either end.
std::shared_ptr<const SceneDoc> parseChild(const std::string& fields) {
    return parseSceneDoc(R"({"root": {"name": "r", "children": [{"name": "c", )" + fields + "}]}}");
}

// The first two rows lie beyond both ends of int: 3e9 is above INT_MAX, so opacity must end at 255
// and 1e20 must end at INT_MAX.
TEST(SceneReaderNumbersTest, OutOfRangeNumbersAreClampedBeforeTheyBecomeInts) {
    struct Case {
        const char* fields;
        int opacity, z;
    } cases[] = {
        {R"("opacity": 3e9, "z": 1e20)", 255, INT_MAX},
        {R"("opacity": -3e9, "z": -1e20)", 0, INT_MIN},
        {R"("opacity": 127.9, "z": 2.5)", 127, 2},  // in range: truncated as always
        {R"("opacity": "x", "z": null)", 255, 0},   // wrong types keep the defaults
    };
    for (const auto& c : cases) {
        // 1e39 is just above the largest float and 1e300 far above it, so a plain narrowing would
        // give infinity. The height of 5 is in range and must survive next to a clamped width.
        auto doc = parseChild(std::string(c.fields) + R"(, "position": [1e300, -1e300], "rotation": 1e39,
                              "scale": 1e300, "size": [1e39, 5])");
        ASSERT_NE(doc, nullptr) << c.fields;
        const NodeDesc& n = doc->root.children.at(0);
        EXPECT_EQ(n.opacity, c.opacity) << c.fields;
        EXPECT_EQ(n.z, c.z) << c.fields;
        // The bound of 1e6 is stricter than being finite: a value clamped only to the largest
        // float would still fail.
        for (float v : {n.position.x, n.position.y, n.rotation, n.scaleX, n.size->width})
            EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 1e6f) << c.fields << ": " << v;
        EXPECT_EQ(n.size->height, 5);
    }
}

TEST(SceneReaderNumbersTest, TimelineNumbersStayFinite) {
    auto doc = parseSceneDoc(R"({"root": {"name": "r"}, "timeline": {"fps": 1e300,
        "animations": [{"name": "a", "start": -1e300, "end": 1e300}],
        "tracks": [{"node": "", "property": "opacity", "keys": [{"frame": 1e300, "value": 3e9}]},
                   {"node": "", "property": "scale", "keys": [{"frame": 0, "value": -1e300}]}]}})");
    ASSERT_NE(doc, nullptr);
    const TimelineDesc& t = doc->timeline;
    EXPECT_TRUE(std::isfinite(t.fps) && t.fps > 0);
    // Looking the animation up with at() throws if the reader dropped it, and its ends must stay
    // in order after clamping.
    auto [start, end] = t.animations.at("a");
    EXPECT_TRUE(std::isfinite(start) && std::isfinite(end) && start <= end);
    ASSERT_EQ(t.tracks.size(), 2u);
    EXPECT_TRUE(std::isfinite(t.tracks[0].keys[0].frame));
    EXPECT_TRUE(std::isfinite(std::get<float>(t.tracks[0].keys[0].value)));
    // std::get throws on another alternative, so this also proves that a single scale number
    // becomes a Vec2.
    EXPECT_TRUE(std::isfinite(std::get<Vec2>(t.tracks[1].keys[0].value).x));
}

}  // namespace

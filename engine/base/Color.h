// 8-bit RGBA colour.
#pragma once

#include <cstdint>

namespace stage {

struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color&) const = default;
};

// Floating-point colour used by particles, components in [0, 1].
struct ColorF {
    float r = 1, g = 1, b = 1, a = 1;
};

}  // namespace stage

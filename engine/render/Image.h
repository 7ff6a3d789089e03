// Pixels read back from a render target, and writing them as PNG.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Color.h"

namespace stage {

// Rows from the top, RGBA bytes in memory order.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;

    bool valid() const { return width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height); }
    // Out of range gives transparent black.
    Color at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

// Written to a temporary file beside `path` and renamed over it, so a reader never sees half a picture and a
// failed write leaves the old file. False (and one log line naming the file) on failure.
bool writePNG(const Image& image, const std::string& path);

}  // namespace stage

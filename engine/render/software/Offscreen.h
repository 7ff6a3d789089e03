// The software renderer that draws shots and screen captures at the screen's size, so that pictures come out
// the same with or without a display. It is made when first needed and released with the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace stage {

class Renderer;

// The screen's size in pixels: the view's frame size (0 x 0 without a view).
void screenPixelSize(int& width, int& height);

// Null (logged) when the engine is not running or no software target can be made. Follows the screen's size.
Renderer* offscreenRenderer();

// Copies what the offscreen target holds (its last drawing) as ARGB values, rows from the top. False when
// there is no target yet or `count` is smaller than its pixels.
bool readOffscreenARGB(uint32_t* out, size_t count);

// Renders the current frame at the screen's size and writes it as PNG. False (logged) on failure.
bool writeScreenshot(const std::string& path);

}  // namespace stage

// The software renderer that draws shots and screen captures at the screen's size, so that pictures come out
// the same with or without a display. It is made when first needed and released with the engine.
#pragma once

#include <string>

namespace stage {

class Renderer;

// The screen's size in pixels: the view's frame size, else the configured screen.
void screenPixelSize(int& width, int& height);

// Null (logged) when the engine is not running or no software target can be made. Follows the screen's size.
Renderer* offscreenRenderer();

// Renders the current frame at the screen's size and writes it as PNG. False (logged) on failure.
bool writeScreenshot(const std::string& path);

}  // namespace stage

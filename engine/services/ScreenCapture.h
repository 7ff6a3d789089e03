// Saving a picture of the screen: the next frame is drawn at the screen's size and written as PNG in the
// writable directory; the handler then runs on the main thread.
#pragma once

#include <functional>
#include <string>

namespace stage {

using CaptureHandler = std::function<void(bool ok, const std::string& path)>;

// `fileName` is relative to the writable directory; an earlier file of that name is replaced. The handler gets
// the full path and whether the picture was written. Traced as "capture" {file, ok} once the file is written.
// Uses the director's draw hook, so that only frames someone waits for are drawn.
void captureScreen(CaptureHandler done, const std::string& fileName);

// Captures asked for and not yet drawn.
size_t pendingCaptures();

}  // namespace stage

// Saving a picture of the screen: the next frame is drawn at the screen's size and written as PNG in the
// writable directory; the handler then runs on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace stage {

struct Image;

using CaptureHandler = std::function<void(bool ok, const std::string& path)>;

// `fileName` is relative to the writable directory; an earlier file of that name is replaced, and only by
// a complete picture: on any failure (a full disk included) the earlier file stays and ok is false. The
// handler gets the full path and whether the picture was written. Traced as "capture" {file, ok}.
// Uses the director's draw hook, so that only frames someone waits for are drawn.
void captureScreen(CaptureHandler done, const std::string& fileName);

// Captures asked for and not yet delivered (drawn or still being written).
size_t pendingCaptures();

// Where the picture is compressed and written once its frame is drawn:
// - in the frame: the "capture" line is traced in the drawn frame and the handler runs at the next frame
//   boundary, whatever the machine's speed, so headless runs give the same trace every time;
// - on a worker: the drawn frame only copies the pixels; the "capture" line and the handler come at the
//   first frame boundary after the file is written, so a window or a host does not drop frames for it;
// - automatic (the default): on a worker where someone watches the frames (a window, a Java host), in the
//   frame otherwise.
enum class CaptureWriting { Automatic, InFrame, OnWorker };
void setCaptureWriting(CaptureWriting mode);

}  // namespace stage

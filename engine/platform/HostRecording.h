// configure's --record FILE: what a Java host sends through the natives (touches, keys, lifecycle calls,
// accelerometer readings, each after the frames run before it), written as a script that `cakegame run`
// replays to the same trace. While it records, touches are moved onto the replay's design grid (a fraction
// of a pixel at most), so that the replay's 960 x 640 view hits exactly the points the session hit.
#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/HostOptions.h"
#include "engine/platform/ScriptRecorder.h"

namespace stage {

class HostRecording {
public:
    // Ends an earlier recording; with options.record set, creates the file and writes its heading. The options
    // as the host's build completed them (the data folder named). False with the reason when the file cannot be
    // written.
    bool start(const HostOptions& options, std::string& error);
    bool active() const { return script_.isOpen(); }

    // A touch in surface pixels, written down; returns the pixel to deliver instead (the same when idle).
    Vec2 touch(EventDispatcher::TouchPhase phase, int pointer, Vec2 pixels);
    void key(int engineCode) { script_.key(engineCode); }
    void lifecycle(bool background) { script_.lifecycle(background); }
    void acceleration(double x, double y, double z) { script_.acceleration(x, y, z); }
    void surfaceChanged(int width, int height);
    // A frame is about to run (counted even if the game ends in it).
    void frameDone() { script_.frameDone(); }
    // The game is over: the frames run are written and the file closed.
    void finish() { script_.close(); }

private:
    ScriptRecorder script_;
};

}  // namespace stage

// Plays the host's part: starts the engine, loads the game through its native entry, launches it and
// delivers input and lifecycle calls, as the Java activity does on a device.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Trace.h"
#include "engine/events/EventDispatcher.h"
#include "tools/cakegame/Options.h"

namespace stage {
class HostPreferences;
class Node;
}  // namespace stage

namespace cakegame {

class Host {
public:
    explicit Host(Options options, bool window = false);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Engine, native entry, surface attributes, launch handler: frame 0. False with the reason; refused
    // (storeBusy) when another process holds the data folder's settings store.
    bool launch(std::string& error);
    bool storeBusy() const { return storeBusy_; }
    // Set before launch: the host's own preference store (a benchmark's Java VM); none: the store file.
    void useHostPreferences(std::function<std::unique_ptr<stage::HostPreferences>()> make) {
        hostPreferences_ = std::move(make);
    }
    // Set before launch: sees every trace line, after it is written to --trace (if any).
    void observeTrace(std::function<void(const std::string&)> observer) { observer_ = std::move(observer); }

    // Runs n frames through the engine's one frame path; false once the game has ended (or the window closed).
    bool frames(int n);
    // One phase of pointer `pointer` (the script's touch is 0) at a design point.
    void touch(stage::EventDispatcher::TouchPhase phase, stage::Vec2 design, int pointer = 0);
    // Down at `from`, one move a frame for `steps` frames along the line, then up (or cancelled) at `to`.
    void drag(stage::Vec2 from, stage::Vec2 to, int steps, bool cancel = false);
    void key(int code);
    void background();
    void foreground();
    void accel(double x, double y, double z);
    bool netWait(double seconds);

    // PATH: names joined by "/", the first found depth-first in the running scene.
    stage::Node* findNode(const std::string& path) const;
    // Centre of a node's box in design (world) coordinates.
    static stage::Vec2 worldCentre(const stage::Node& node);

    const Options& options() const { return options_; }
    // A window opened (play); false when running headless.
    bool interactive() const;
    void traceExit(int code);
    // The game ended itself (its exit line is written): nothing the teardown does reaches the trace.
    void gameEnded();

private:
    Options options_;
    bool window_;
    bool ownsData_ = false;
    bool storeBusy_ = false;
    stage::trace::File trace_;
    bool ended_ = false;
    std::function<void(const std::string&)> observer_;
    std::function<std::unique_ptr<stage::HostPreferences>()> hostPreferences_;
};

}  // namespace cakegame

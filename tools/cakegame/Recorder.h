// --record FILE: what the player does in the window, written as a script that `cakegame run` replays to the
// same trace. Each input goes down at the frame it was delivered, after a `frames N` line for the frames
// run since the one before, with its design point exact (the window snaps touches to a grid that the text
// and a replay's view carry without loss).
#pragma once

#include <cstdio>
#include <string>

#include "engine/backends/sdl/SdlInput.h"

namespace cakegame {

class Recorder : public stage::WindowObserver {
public:
    Recorder() = default;
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Creates FILE and writes its heading: how to replay it (`replayArgs` are the run options it needs), and a
    // note when there is something more to know.
    bool open(const std::string& path, const std::string& replayArgs, const std::string& note, std::string& error);

    // The play loop ran one more frame.
    void frameDone() { ++pending_; }
    // Writes the frames still pending (and `extra` more: the frame in which the game ended itself).
    void finish(int extra = 0);

    void touch(stage::EventDispatcher::TouchPhase phase, int pointer, stage::Vec2 design) override;
    void key(int code) override;
    void lifecycle(bool background) override;

    // A design coordinate as the script writes it: the shortest decimal that reads back as the same float.
    static std::string number(float v);

private:
    void line(const std::string& text);

    std::FILE* out_ = nullptr;
    long pending_ = 0;
    bool warnedPointer_ = false;
};

}  // namespace cakegame

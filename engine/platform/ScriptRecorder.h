// --record FILE: what a host delivered to the game (the player's window, a Java host's natives), written as a
// script that `cakegame run` replays to the same trace. Each input goes down at the frame it was delivered,
// after a `frames N` line for the frames run since the one before, with its design point exact (the hosts
// snap touches to a grid that the text and a replay's view carry without loss).
#pragma once

#include <cstdio>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/events/EventDispatcher.h"

namespace stage {

// The largest touch coordinate or accelerometer reading, either sign, and key code a script may hold.
inline constexpr double kScriptMaxNumber = 100000;
inline constexpr int kScriptMaxKeyCode = 65535;

class ScriptRecorder {
public:
    ScriptRecorder() = default;
    // Writes what is still pending, as finish() does: a host may end the process without a word.
    ~ScriptRecorder();
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    // Creates FILE and writes its heading: who recorded it, how to replay it (`replayArgs` are the run options
    // it needs), and a note when there is something more to know.
    bool open(const std::string& path, const std::string& recordedBy, const std::string& replayArgs,
              const std::string& note, std::string& error);
    bool isOpen() const { return out_ != nullptr; }

    // The host ran one more frame.
    void frameDone() { ++pending_; }
    // Writes the frames still pending (and `extra` more: the frame in which the game ended itself).
    void finish(int extra = 0);
    // finish(), then the file is closed.
    void close();

    void touch(EventDispatcher::TouchPhase phase, int pointer, Vec2 design);
    void key(int code);
    void lifecycle(bool background);
    void acceleration(double x, double y, double z);
    // A line the replay skips, for what the script cannot say.
    void comment(const std::string& text);

    // A design coordinate as the script writes it: the shortest decimal that reads back as the same float.
    static std::string number(float v);
    // A word of the heading's replay command, quoted for a POSIX shell.
    static std::string shellWord(const std::string& s);

private:
    void line(const std::string& text);

    std::FILE* out_ = nullptr;
    long pending_ = 0;
    bool warnedPointer_ = false;
};

}  // namespace stage

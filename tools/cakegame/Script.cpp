/*
 * Reads a script, checks it in full, then plays it line by line on a Host. kCommands describes the
 * words each command takes, and parseScript holds the lines against it; runScript converts the
 * same words again without checking, so it must be given only lines that parseScript accepted.
 * Waits and drags are turned into frames at 30 a second. A line's number travels with its words,
 * so an error during the run can still point at the script.
 */
#include "tools/cakegame/Script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/scene/Node.h"
#include "tools/cakegame/Dump.h"
#include "tools/cakegame/Host.h"
#include "tools/cakegame/Shot.h"

namespace cakegame {

using stage::EventDispatcher;
using stage::Vec2;

namespace {

// What an argument is, and the range it must lie in: numbers outside it would overflow the frame counts
// or the conversions to int and float on the way into the game.
enum class Arg { Point, WaitSeconds, Frames, DragSeconds, KeyCode, Accel, NetSeconds, Text };

struct Bound {
    const char* name;  // as the usage text calls it
    bool whole;
    double lo, hi;
};

// Both ends are inclusive. Frames follows from the longest wait: 3600 s at 30 frames a second
// gives 108000. Text has no range, and checkArg returns before asking for one.
Bound boundOf(Arg a) {
    switch (a) {
        case Arg::Point: return {"a coordinate", false, -kMaxCoordinate, kMaxCoordinate};
        case Arg::WaitSeconds: return {"SECONDS", false, 0, kMaxWaitSeconds};
        case Arg::Frames: return {"N", true, 0, kMaxWaitSeconds * 30};
        case Arg::DragSeconds: return {"SECONDS", false, 0, kMaxDragSeconds};
        case Arg::KeyCode: return {"CODE", true, 0, kMaxKeyCode};
        case Arg::Accel: return {"a reading", false, -kMaxCoordinate, kMaxCoordinate};
        case Arg::NetSeconds: return {"SECONDS", false, 0, kMaxNetWaitSeconds};
        case Arg::Text: break;
    }
    return {"", false, 0, 0};
}

struct Command {
    const char* name;
    size_t minArgs;  // the rest of `args` may be left out
    const char* usage;
    std::vector<Arg> args;
};

const Arg P = Arg::Point;

// A new command needs a row here and a branch of the same name in runScript, which passes over a
// name it has no branch for.
const Command kCommands[] = {
    {"wait", 1, "wait SECONDS", {Arg::WaitSeconds}},
    {"frames", 1, "frames N", {Arg::Frames}},
    {"tap", 2, "tap X Y", {P, P}},
    {"down", 2, "down X Y", {P, P}},
    {"move", 2, "move X Y", {P, P}},
    {"up", 2, "up X Y", {P, P}},
    {"cancel", 2, "cancel X Y", {P, P}},
    {"drag", 4, "drag X1 Y1 X2 Y2 [SECONDS]", {P, P, P, P, Arg::DragSeconds}},
    {"tap-node", 1, "tap-node PATH", {Arg::Text}},
    {"drag-node", 2, "drag-node PATH PATH2 [SECONDS]", {Arg::Text, Arg::Text, Arg::DragSeconds}},
    {"back", 0, "back", {}},
    {"key", 1, "key CODE", {Arg::KeyCode}},
    {"background", 0, "background", {}},
    {"foreground", 0, "foreground", {}},
    {"accel", 3, "accel X Y Z", {Arg::Accel, Arg::Accel, Arg::Accel}},
    {"net-wait", 0, "net-wait [SECONDS]", {Arg::NetSeconds}},
    {"shot", 1, "shot FILE", {Arg::Text}},
    {"dump", 1, "dump FILE", {Arg::Text}},
};

const Command* findCommand(const std::string& name) {
    for (const auto& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// The whole word as a number; infinities ("1e400", "inf") pass here and fail the range check.
bool number(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // A rest such as the abc of 12abc leaves end short of the terminator. NaN is refused here
    // because ordering comparisons with it are false, so it would slip through the range check.
    return *end == '\0' && !std::isnan(out);
}

std::string formatBound(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// Empty when the word is a valid argument of that kind, else the message.
std::string checkArg(const Command& c, Arg kind, const std::string& word) {
    if (kind == Arg::Text) return {};
    Bound b = boundOf(kind);
    double v = 0;
    if (!number(word, v)) return "'" + word + "' is not a number (" + c.usage + ")";
    if (b.whole && v != std::floor(v)) return "'" + word + "' is not a whole number (" + c.usage + ")";
    // Only the kinds measured in seconds start at 0 and allow fractions, so wait -1 gets this
    // message, while frames -1 goes on to the range message with 0 to 108000.
    if (v < 0 && b.lo == 0 && !b.whole) return "the time must not be negative";
    if (v < b.lo || v > b.hi) {
        return "'" + word + "' is out of range: " + b.name + " from " + formatBound(b.lo) + " to " +
               formatBound(b.hi) + " (" + c.usage + ")";
    }
    return {};
}

// Rounds to the nearest frame: 0.5 s is 15 frames, and 0.01 s is none.
int framesFor(double seconds) { return static_cast<int>(std::lround(seconds * 30)); }

// At least one frame, so a drag of 0 seconds still has a step to move in.
void drag(Host& host, Vec2 from, Vec2 to, double seconds) { host.drag(from, to, std::max(1, framesFor(seconds))); }

}  // namespace

bool parseScript(const std::string& text, std::vector<ScriptLine>& out, ScriptError& error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // Cuts at the first # wherever it stands, so a file name or node path cannot contain one.
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        ScriptLine line{number, {}};
        // Any whitespace separates words, including the carriage return of a Windows line end;
        // there is no quoting, so an argument cannot hold a space.
        for (std::string w; words >> w;) line.words.push_back(w);
        // Blank and comment lines are dropped but already counted, so number matches the line in
        // the user's file.
        if (line.words.empty()) continue;
        const Command* c = findCommand(line.words[0]);
        if (!c) {
            error = {number, "unknown command '" + line.words[0] + "'"};
            return false;
        }
        size_t args = line.words.size() - 1;
        if (args < c->minArgs || args > c->args.size()) {
            error = {number, std::string("expected: ") + c->usage};
            return false;
        }
        for (size_t i = 1; i <= args; ++i) {
            if (std::string why = checkArg(*c, c->args[i - 1], line.words[i]); !why.empty()) {
                error = {number, why};
                return false;
            }
        }
        out.push_back(std::move(line));
    }
    return true;
}

bool readScript(const std::string& file, std::string& text, std::string& error) {
    std::stringstream in;
    if (file == "-") {
        in << std::cin.rdbuf();
        text = in.str();
        return true;
    }
    std::error_code ec;
    // Linux lets a folder be opened for reading and fails only at the read, so a folder is caught
    // first to give a clear reason.
    if (std::filesystem::is_directory(file, ec)) {
        error = "cannot read " + file + ": it is a folder, not a script file";
        return false;
    }
    std::ifstream f(file, std::ios::binary);
    if (!f) {
        error = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    in << f.rdbuf();
    if (f.bad()) {
        error = "cannot read " + file;
        return false;
    }
    // An empty file gives an empty text and succeeds; it parses to no lines.
    text = in.str();
    return true;
}

bool runScript(Host& host, const std::vector<ScriptLine>& lines, ScriptError& error) {
    for (const ScriptLine& line : lines) {
        const std::string& cmd = line.words[0];
        auto num = [&](size_t i) { return std::strtod(line.words[i].c_str(), nullptr); };
        auto point = [&](size_t i) { return Vec2(static_cast<float>(num(i)), static_cast<float>(num(i + 1))); };
        // Looks the node up when its line is reached, so the node must be in the scene by then;
        // earlier lines have to leave time for it to appear.
        auto nodeCentre = [&](const std::string& path, Vec2& out) {
            stage::Node* n = host.findNode(path);
            if (!n) {
                error = {line.number, "no node '" + path + "' in the running scene"};
                return false;
            }
            out = Host::worldCentre(*n);
            return true;
        };
        if (cmd == "wait") {
            host.frames(framesFor(num(1)));
        } else if (cmd == "frames") {
            host.frames(static_cast<int>(num(1)));
        } else if (cmd == "tap") {
            host.touch(EventDispatcher::TouchPhase::Began, point(1));
            host.touch(EventDispatcher::TouchPhase::Ended, point(1));
        } else if (cmd == "down") {
            host.touch(EventDispatcher::TouchPhase::Began, point(1));
        } else if (cmd == "move") {
            host.touch(EventDispatcher::TouchPhase::Moved, point(1));
        } else if (cmd == "up") {
            host.touch(EventDispatcher::TouchPhase::Ended, point(1));
        } else if (cmd == "cancel") {
            host.touch(EventDispatcher::TouchPhase::Cancelled, point(1));
        } else if (cmd == "drag") {
            // Six words mean that SECONDS was given: the command, four coordinates and the time.
            // Otherwise the drag lasts half a second, which is 15 frames.
            drag(host, point(1), point(3), line.words.size() > 5 ? num(5) : 0.5);
        } else if (cmd == "tap-node") {
            Vec2 p;
            if (!nodeCentre(line.words[1], p)) return false;
            host.touch(EventDispatcher::TouchPhase::Began, p);
            host.touch(EventDispatcher::TouchPhase::Ended, p);
        } else if (cmd == "drag-node") {
            Vec2 a, b;
            // Both centres are taken before the drag starts, so a target that moves meanwhile is
            // not followed.
            if (!nodeCentre(line.words[1], a) || !nodeCentre(line.words[2], b)) return false;
            drag(host, a, b, line.words.size() > 3 ? num(3) : 0.5);
        } else if (cmd == "back") {
            // The same code for which Recorder writes back, so a recorded press replays as it was.
            host.key(6);
        } else if (cmd == "key") {
            host.key(static_cast<int>(num(1)));
        } else if (cmd == "background") {
            host.background();
        } else if (cmd == "foreground") {
            host.foreground();
        } else if (cmd == "accel") {
            host.accel(num(1), num(2), num(3));
        } else if (cmd == "net-wait") {
            host.netWait(line.words.size() > 1 ? num(1) : 10.0);
        } else if (cmd == "shot") {
            std::string why;
            // A failed write ends the script here; steps already played are not undone.
            if (!writeShot(line.words[1], why)) {
                error = {line.number, "shot: " + why};
                return false;
            }
        } else if (cmd == "dump") {
            std::string why;
            if (!writeDump(line.words[1], why)) {
                error = {line.number, "dump: " + why};
                return false;
            }
        }
    }
    return true;
}

}  // namespace cakegame

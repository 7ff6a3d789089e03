#include "tools/cakegame/Script.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/scene/Node.h"
#include "tools/cakegame/Dump.h"
#include "tools/cakegame/Host.h"
#include "tools/cakegame/Shot.h"

namespace cakegame {

using stage::EventDispatcher;
using stage::Vec2;

namespace {

struct Command {
    const char* name;
    size_t minArgs, maxArgs;
    const char* usage;
};

const Command kCommands[] = {
    {"wait", 1, 1, "wait SECONDS"},
    {"frames", 1, 1, "frames N"},
    {"tap", 2, 2, "tap X Y"},
    {"down", 2, 2, "down X Y"},
    {"move", 2, 2, "move X Y"},
    {"up", 2, 2, "up X Y"},
    {"cancel", 2, 2, "cancel X Y"},
    {"drag", 4, 5, "drag X1 Y1 X2 Y2 [SECONDS]"},
    {"tap-node", 1, 1, "tap-node PATH"},
    {"drag-node", 2, 3, "drag-node PATH PATH2 [SECONDS]"},
    {"back", 0, 0, "back"},
    {"key", 1, 1, "key CODE"},
    {"background", 0, 0, "background"},
    {"foreground", 0, 0, "foreground"},
    {"accel", 3, 3, "accel X Y Z"},
    {"net-wait", 0, 1, "net-wait [SECONDS]"},
    {"shot", 1, 1, "shot FILE"},
    {"dump", 1, 1, "dump FILE"},
};

const Command* findCommand(const std::string& name) {
    for (const auto& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

bool number(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}

bool integer(const std::string& s, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return *end == '\0';
}

// Which arguments are numbers, per command (the rest are paths or file names).
bool numericArg(const std::string& cmd, size_t i) {
    if (cmd == "tap-node" || cmd == "shot" || cmd == "dump") return false;
    if (cmd == "drag-node") return i == 2;
    return true;
}

int framesFor(double seconds) { return static_cast<int>(std::lround(seconds * 30)); }

void drag(Host& host, Vec2 from, Vec2 to, double seconds) {
    host.touch(EventDispatcher::TouchPhase::Began, from);
    int n = std::max(1, framesFor(seconds));
    for (int i = 1; i <= n; ++i) {
        float f = static_cast<float>(i) / static_cast<float>(n);
        host.touch(EventDispatcher::TouchPhase::Moved, from + (to - from) * f);
        host.frames(1);
    }
    host.touch(EventDispatcher::TouchPhase::Ended, to);
}

}  // namespace

bool parseScript(const std::string& text, std::vector<ScriptLine>& out, ScriptError& error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        ScriptLine line{number, {}};
        for (std::string w; words >> w;) line.words.push_back(w);
        if (line.words.empty()) continue;
        const Command* c = findCommand(line.words[0]);
        if (!c) {
            error = {number, "unknown command '" + line.words[0] + "'"};
            return false;
        }
        size_t args = line.words.size() - 1;
        if (args < c->minArgs || args > c->maxArgs) {
            error = {number, std::string("expected: ") + c->usage};
            return false;
        }
        for (size_t i = 1; i <= args; ++i) {
            double v;
            if (numericArg(line.words[0], i - 1) && !::cakegame::number(line.words[i], v)) {
                error = {number, "'" + line.words[i] + "' is not a number (" + c->usage + ")"};
                return false;
            }
        }
        long n;
        if ((line.words[0] == "frames" || line.words[0] == "key") && !integer(line.words[1], n)) {
            error = {number, "'" + line.words[1] + "' is not a whole number (" + c->usage + ")"};
            return false;
        }
        double s;
        if ((line.words[0] == "wait" || line.words[0] == "net-wait") && args == 1 &&
            (!::cakegame::number(line.words[1], s) || s < 0)) {
            error = {number, "the time must not be negative"};
            return false;
        }
        out.push_back(std::move(line));
    }
    return true;
}

bool runScript(Host& host, const std::vector<ScriptLine>& lines, ScriptError& error) {
    for (const ScriptLine& line : lines) {
        const std::string& cmd = line.words[0];
        auto num = [&](size_t i) { return std::strtod(line.words[i].c_str(), nullptr); };
        auto point = [&](size_t i) { return Vec2(static_cast<float>(num(i)), static_cast<float>(num(i + 1))); };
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
            host.frames(static_cast<int>(std::strtol(line.words[1].c_str(), nullptr, 10)));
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
            drag(host, point(1), point(3), line.words.size() > 5 ? num(5) : 0.5);
        } else if (cmd == "tap-node") {
            Vec2 p;
            if (!nodeCentre(line.words[1], p)) return false;
            host.touch(EventDispatcher::TouchPhase::Began, p);
            host.touch(EventDispatcher::TouchPhase::Ended, p);
        } else if (cmd == "drag-node") {
            Vec2 a, b;
            if (!nodeCentre(line.words[1], a) || !nodeCentre(line.words[2], b)) return false;
            drag(host, a, b, line.words.size() > 3 ? num(3) : 0.5);
        } else if (cmd == "back") {
            host.key(6);
        } else if (cmd == "key") {
            host.key(static_cast<int>(std::strtol(line.words[1].c_str(), nullptr, 10)));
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

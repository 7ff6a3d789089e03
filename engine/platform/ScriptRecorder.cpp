#include "engine/platform/ScriptRecorder.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace stage {

using Phase = EventDispatcher::TouchPhase;

namespace {

bool inScriptRange(double v) { return std::isfinite(v) && std::fabs(v) <= kScriptMaxNumber; }

// A reading as the script writes it: the shortest decimal that the runner reads back as the same double.
std::string reading(double v) {
    char buf[64];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return std::strcmp(buf, "-0") == 0 ? "0" : buf;
}

}  // namespace

ScriptRecorder::~ScriptRecorder() { close(); }

bool ScriptRecorder::open(const std::string& path, const std::string& recordedBy, const std::string& replayArgs,
                          const std::string& note, std::string& error) {
    close();
    out_ = std::fopen(path.c_str(), "w");
    if (!out_) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    pending_ = 0;
    warnedPointer_ = false;
    line("# recorded by " + recordedBy + "; replay it with:");
    line("#   cakegame run " + path + replayArgs);
    if (!note.empty()) line("# " + note);
    return true;
}

void ScriptRecorder::close() {
    finish();
    if (out_) std::fclose(out_);
    out_ = nullptr;
}

std::string ScriptRecorder::number(float v) {
    // Touches lie on a 1/64 grid, or 2^-14: their exact decimals have 6 or 14 places, so nothing is rounded.
    char buf[64];
    for (int places : {6, 14}) {
        std::snprintf(buf, sizeof buf, "%.*f", places, static_cast<double>(v));
        if (std::strtod(buf, nullptr) != static_cast<double>(v)) continue;
        size_t n = std::strlen(buf);
        while (n > 0 && buf[n - 1] == '0') buf[--n] = '\0';
        if (n > 0 && buf[n - 1] == '.') buf[--n] = '\0';
        return std::strcmp(buf, "-0") == 0 ? "0" : buf;
    }
    // Elsewhere nine digits read back as the same float.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

std::string ScriptRecorder::shellWord(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

void ScriptRecorder::line(const std::string& text) {
    if (!out_) return;
    if (pending_ > 0) std::fprintf(out_, "frames %ld\n", pending_);
    pending_ = 0;
    std::fprintf(out_, "%s\n", text.c_str());
    // Line by line, so that a session that ends badly still leaves its steps up to there.
    std::fflush(out_);
}

void ScriptRecorder::finish(int extra) {
    pending_ += extra;
    if (out_ && pending_ > 0) {
        std::fprintf(out_, "frames %ld\n", pending_);
        std::fflush(out_);
    }
    pending_ = 0;
}

void ScriptRecorder::touch(Phase phase, int pointer, Vec2 design) {
    // The script has one touch; a second finger on a touch screen cannot be written down.
    if (pointer != 0) {
        if (!warnedPointer_) line("# a second finger was used here; the script keeps only the first");
        warnedPointer_ = true;
        return;
    }
    const char* word = phase == Phase::Began   ? "down"
                       : phase == Phase::Moved ? "move"
                       : phase == Phase::Ended ? "up"
                                               : "cancel";
    if (!inScriptRange(design.x) || !inScriptRange(design.y)) {
        line("# a touch (" + std::string(word) + ") the script cannot hold was left out");
        return;
    }
    line(std::string(word) + " " + number(design.x) + " " + number(design.y));
}

void ScriptRecorder::key(int code) {
    if (code < 0 || code > kScriptMaxKeyCode) {
        line("# key " + std::to_string(code) + ", which the script cannot hold, was left out");
        return;
    }
    line(code == 6 ? "back" : "key " + std::to_string(code));
}

void ScriptRecorder::lifecycle(bool background) { line(background ? "background" : "foreground"); }

void ScriptRecorder::acceleration(double x, double y, double z) {
    if (!inScriptRange(x) || !inScriptRange(y) || !inScriptRange(z)) {
        line("# an accelerometer reading the script cannot hold was left out");
        return;
    }
    line("accel " + reading(x) + " " + reading(y) + " " + reading(z));
}

void ScriptRecorder::comment(const std::string& text) { line("# " + text); }

}  // namespace stage

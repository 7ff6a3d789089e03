#include "tools/cakegame/Recorder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace cakegame {

using Phase = stage::EventDispatcher::TouchPhase;

Recorder::~Recorder() {
    if (out_) std::fclose(out_);
}

bool Recorder::open(const std::string& path, const std::string& replayArgs, const std::string& note,
                    std::string& error) {
    out_ = std::fopen(path.c_str(), "w");
    if (!out_) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    line("# recorded by cakegame play; replay it with:");
    line("#   cakegame run " + path + replayArgs);
    if (!note.empty()) line("# " + note);
    return true;
}

std::string Recorder::number(float v) {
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

void Recorder::line(const std::string& text) {
    if (!out_) return;
    if (pending_ > 0) std::fprintf(out_, "frames %ld\n", pending_);
    pending_ = 0;
    std::fprintf(out_, "%s\n", text.c_str());
    // Line by line, so that a play that ends badly still leaves its steps up to there.
    std::fflush(out_);
}

void Recorder::finish(int extra) {
    pending_ += extra;
    if (out_ && pending_ > 0) {
        std::fprintf(out_, "frames %ld\n", pending_);
        std::fflush(out_);
    }
    pending_ = 0;
}

void Recorder::touch(Phase phase, int pointer, stage::Vec2 design) {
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
    line(std::string(word) + " " + number(design.x) + " " + number(design.y));
}

void Recorder::key(int code) { line(code == 6 ? "back" : "key " + std::to_string(code)); }

void Recorder::lifecycle(bool background) { line(background ? "background" : "foreground"); }

}  // namespace cakegame

// The script language of `cakegame run`: one command a line, '#' starts a comment.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/ScriptRecorder.h"

namespace cakegame {

class Host;

// Upper bounds of the script's numbers (stated in 'cakegame run --help').
inline constexpr double kMaxWaitSeconds = 3600;    // wait; frames at most 30 times this
inline constexpr double kMaxDragSeconds = 60;      // drag, drag-node
inline constexpr double kMaxNetWaitSeconds = 600;  // net-wait
// Touch points and accelerometer readings, either sign, and key codes: as the hosts' recorders keep them.
inline constexpr double kMaxCoordinate = stage::kScriptMaxNumber;
inline constexpr double kMaxKeyCode = stage::kScriptMaxKeyCode;

struct ScriptLine {
    int number = 0;
    std::vector<std::string> words;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// The script's text from a file, or standard input for "-"; false with the reason (a folder, unreadable).
bool readScript(const std::string& file, std::string& text, std::string& error);

// Reads and checks the whole script before anything runs; false with the first error.
bool parseScript(const std::string& text, std::vector<ScriptLine>& out, ScriptError& error);

// Runs the lines; false with an error (a node not found, a shot that could not be written...).
bool runScript(Host& host, const std::vector<ScriptLine>& lines, ScriptError& error);

}  // namespace cakegame

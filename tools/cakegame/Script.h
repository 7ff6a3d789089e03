// The script language of `cakegame run`: one command a line, '#' starts a comment.
#pragma once

#include <string>
#include <vector>

namespace cakegame {

class Host;

struct ScriptLine {
    int number = 0;
    std::vector<std::string> words;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Reads and checks the whole script before anything runs; false with the first error.
bool parseScript(const std::string& text, std::vector<ScriptLine>& out, ScriptError& error);

// Runs the lines; false with an error (a node not found, a shot that could not be written...).
bool runScript(Host& host, const std::vector<ScriptLine>& lines, ScriptError& error);

}  // namespace cakegame

// Options shared by play, run, demo and monkey.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cakegame {

struct Options {
    std::string assets;   // default: the bundled pack
    std::string data;     // default: a fresh temporary folder (play: a per-user folder)
    int screenW = 960, screenH = 640;
    std::string trace;    // "" off, "-" standard output
    bool traceAppend = false;  // keep what an earlier run of the game wrote (the monkey's restarts)
    std::vector<std::pair<std::string, std::string>> settings;
    bool verbose = false;
    std::vector<std::string> positional;
    // demo/monkey
    std::string out;
    unsigned seed = 1;
    int events = 500;
};

// Parses argv from index `first`; on error returns nullopt and sets the message.
std::optional<Options> parseOptions(int argc, char** argv, int first, std::string& error);

// A fresh temporary folder, or a per-user one for play.
std::string defaultDataDir(bool persistent);

}  // namespace cakegame

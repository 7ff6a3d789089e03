// Options shared by play, run, demo and monkey.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stage {
class AssetSource;
}

namespace cakegame {

// Upper bounds of the monkey's numbers (stated in the usage text).
inline constexpr unsigned long long kMaxSeed = 4294967295ull;
inline constexpr unsigned long long kMaxEvents = 10000000ull;

struct Options {
    std::string assets;  // default: the bundled pack; a folder, "pack.zip" or "app.apk!/assets"
    std::shared_ptr<const stage::AssetSource> source;  // the pack, opened from assets when that is set
    std::string data;                                  // default: a fresh temporary folder (play: a per-user folder)
    int screenW = 960, screenH = 640;
    std::string trace;         // "" off, "-" standard output
    bool traceAppend = false;  // keep what an earlier run of the game wrote (the monkey's restarts)
    std::vector<std::pair<std::string, std::string>> settings;
    bool verbose = false;
    std::vector<std::string> positional;
    // play/run
    std::string start;   // --start SCENE: straight into a scene after the launch
    std::string record;  // play --record FILE: the player's input as a script
    // demo/monkey
    std::string out;
    unsigned seed = 1;
    int events = 500;
};

// Parses argv from index `first`; on error returns nullopt and sets the message. Relative --assets, --data
// and --trace paths come back absolute (against the working folder now); --assets must hold a pack, which
// is opened then.
std::optional<Options> parseOptions(int argc, char** argv, int first, std::string& error);

// A fresh temporary folder, or a per-user one for play.
std::string defaultDataDir(bool persistent);

}  // namespace cakegame

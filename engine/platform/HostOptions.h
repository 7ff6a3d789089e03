// The options a Java host hands over before its first surface, spelled as `cakegame run` takes them.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace stage {

struct HostOptions {
    std::string assets;  // "" : the host's build decides (the bundled pack, or refused)
    std::string data;    // "" : the host's build decides (a per-user folder, or refused)
    std::string trace;   // "" off, "-" standard output
    std::string record;  // "" off: what the host sends, as a script for `cakegame run`
    bool verbose = false;
    std::vector<std::pair<std::string, std::string>> settings;  // --set NAME=VALUE, in order
};

// --assets DIR, --data DIR, --trace FILE, --record FILE, --set NAME=VALUE, --verbose. False with the reason for an
// unknown option, a missing value, a setting the game does not have or an argument holding a NUL character.
bool parseHostOptions(const std::vector<std::string>& args, HostOptions& out, std::string& error);

// The game's build settings, which --set overrides. The game registers how to set one (apply false: only
// say whether the name exists); the engine never names them.
using BuildSettingHandler = std::function<bool(const std::string& name, const std::string& value, bool apply)>;
void setBuildSettingHandler(BuildSettingHandler handler);
// Sets every setting in order; false (nothing set) when one of the names is unknown.
bool applyBuildSettings(const std::vector<std::pair<std::string, std::string>>& settings, std::string& error);

}  // namespace stage

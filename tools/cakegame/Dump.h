// `dump FILE`: the running scene graph as JSON.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cakegame {

nlohmann::ordered_json dumpScene();
bool writeDump(const std::string& path, std::string& error);

}  // namespace cakegame

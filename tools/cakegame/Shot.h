// `shot FILE`: the current frame as a PNG of the screen's size.
#pragma once

#include <string>

namespace cakegame {

bool writeShot(const std::string& path, std::string& error);

}  // namespace cakegame

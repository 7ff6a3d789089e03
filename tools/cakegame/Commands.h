// The commands of cakegame.
#pragma once

#include <string>

#include "tools/cakegame/Options.h"

namespace cakegame {

// Each command returns an int status; four take the whole Options, checkAssetsCommand only a
// folder path.
int runCommand(const Options& options);
int playCommand(const Options& options);
int demoCommand(const Options& options);
int monkeyCommand(const Options& options);
int checkAssetsCommand(const std::string& dir);

}  // namespace cakegame

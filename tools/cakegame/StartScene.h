// --start SCENE: after the normal launch, straight into one scene, so that the people who make the pack can
// look at it without playing there. Also the two panels no scene of the game opens, laid over the main menu.
#pragma once

#include <string>

namespace cakegame {

// The names --start takes, for the usage text.
const char* startSceneHelp();

// Whether NAME (with ":FLAVOUR" where the scene has one) names a start; false with the reason.
bool checkStartScene(const std::string& name, std::string& error);

// Replaces the running scene by the named one at once (no fade): call right after the launch.
bool startScene(const std::string& name, std::string& error);

// F5: builds the running scene again from the files of the pack, with the texture cache and the cached
// scene files emptied first. False when no scene of a known kind runs.
bool reloadScene(std::string& error);

}  // namespace cakegame

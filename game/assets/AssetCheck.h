// Tells an asset author what the game will not find in an asset folder.
#pragma once

#include <string>
#include <vector>

namespace cake {

struct MissingAsset {
    std::string file;       // the asset name, as the game or the naming file asks for it
    std::string node;       // set when a node of the scene file is missing (a name path below its root)
    std::string animation;  // set when a named animation is missing
    std::string detail;     // malformed files: the reason; named files: who names it; tracks: what they run on
    bool malformed = false; // the file exists but cannot be read as what it should be
};

// Checks every entry of requiredAssets() below `dir`, resolving names as the game does (each search
// path, then the root): missing files, missing nodes and animations of scene files, malformed scene
// and particle files, images and particle files that scene files name, particle textures, and nodes
// that a timeline's tracks animate. Empty when nothing is missing. Never throws.
std::vector<MissingAsset> checkAssets(const std::string& dir);

// One line per entry, grouped by file in the order they were found, e.g.
//   exitMenu.csb: missing node "text/yes"
std::string formatMissingAssets(const std::vector<MissingAsset>& missing);

}  // namespace cake

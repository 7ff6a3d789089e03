// Tells an asset author what the game will not find in an asset folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace stage {
class AssetSource;
}

namespace cake {

struct MissingAsset {
    std::string file;        // the asset name, as the game or the naming file asks for it
    std::string node;        // set when a node of the scene file is missing (a name path below its root)
    std::string animation;   // set when a named animation is missing
    std::string detail;      // malformed files: the reason; named files: who names it; tracks: what they run on
    bool malformed = false;  // the file exists but cannot be read as what it should be
};

// Checks every entry of requiredAssets() below `dir` with the engine's own file resolution and readers, so
// that it reports exactly what the game would not find or could not use: missing files, nodes and
// animations of scene files (an animation the reader drops, such as one whose frames run backwards, counts
// as missing), scene, particle and image files the readers refuse, images and particle files that scene
// files name, particle textures, and nodes that a timeline's tracks animate. Empty when nothing is missing.
// Writes nothing and never throws.
// `dir` may also be an archive or a folder in one ("pack.zip", "app.apk!/assets"); one that is not there or
// cannot be opened has every entry missing.
std::vector<MissingAsset> checkAssets(const std::string& dir);
// The same on a pack already opened (null: every entry missing).
std::vector<MissingAsset> checkAssets(const std::shared_ptr<const stage::AssetSource>& pack);

// One line per entry, grouped by file in the order they were found, e.g.
//   exitMenu.csb: missing node "text/yes"
std::string formatMissingAssets(const std::vector<MissingAsset>& missing);

}  // namespace cake

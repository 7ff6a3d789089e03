// Every asset name the game uses: files, and for scene files the nodes and animations it looks up.
#pragma once

#include <string>
#include <vector>

namespace stage {
class AssetSource;
}

namespace cake {

// A node of another scene file on which the game runs this file's timeline ("MainGirl.csb" on the
// "Girl" of "MainMenu.csb"): the timeline's tracks address that node's children.
struct TimelineHost {
    std::string file;  // the scene file that holds the node
    std::string node;  // its name path below that file's root
};

struct RequiredAsset {
    std::string file;                     // as the game names it ("exitMenu.csb", "sounds/drag.mp3")
    std::vector<std::string> nodes;       // scene files: name paths below the root ("text/yes")
    std::vector<std::string> animations;  // scene files: named animations of the timeline
    std::vector<TimelineHost> hosts;      // scene files whose timeline runs on other files' nodes
};

// The whole table, in the order the game meets the files (launch first). Built once.
const std::vector<RequiredAsset>& requiredAssets();

// The search paths that the game appends at launch, in order; names are tried below each, then the root.
const std::vector<std::string>& assetSearchPaths();

// A source holds the game's pack when its launch scene resolves there, as the game resolves names: below
// each search path, then at the root. False with what is not found.
bool holdsPack(const stage::AssetSource& source, std::string& missing);

}  // namespace cake

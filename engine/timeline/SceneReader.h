// Builds node trees and timeline players from scene files.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Node.h"
#include "engine/timeline/Timeline.h"

namespace stage {

class SceneReader {
public:
    // Never null: a missing or malformed file gives an empty 960 x 640 node (and one log line).
    static std::shared_ptr<Node> createNode(const std::string& file);
    // Never null: without a usable file the player has no animation and does nothing.
    static std::shared_ptr<Timeline> createTimeline(const std::string& file);
    // The parsed document, cached by file name (null when unusable).
    static std::shared_ptr<const SceneDoc> document(const std::string& file);
    static void clearCache();
};

}  // namespace stage

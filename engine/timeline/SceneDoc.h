// The parsed form of a scene file: a node description tree and its timeline. Parsing is a pure function
// of the text, so it is easy to fuzz; building nodes from it is separate.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Geometry.h"

namespace stage {

struct NodeDesc {
    enum class Type { Node, Sprite, Particle };
    std::string name;
    Type type = Type::Node;
    std::string image;  // sprites
    std::string file;   // particles
    Vec2 position;
    std::optional<Vec2> anchor;  // default depends on the type
    std::optional<Size> size;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;
    int opacity = 255;
    bool visible = true;
    int z = 0;
    std::vector<NodeDesc> children;
};

struct TrackKey {
    double frame = 0;
    std::variant<Vec2, float, bool, std::string> value;
    Ease ease = Ease::Linear;
};

struct Track {
    enum class Property { Position, Scale, Rotation, Opacity, Visible, Image };
    std::vector<std::string> path;  // names below the node the timeline runs on; empty: that node
    Property property = Property::Position;
    std::vector<TrackKey> keys;  // sorted by frame
};

struct TimelineDesc {
    double fps = 30;
    std::map<std::string, std::pair<double, double>> animations;  // name -> [start, end] frames
    std::vector<Track> tracks;
};

struct SceneDoc {
    NodeDesc root;
    TimelineDesc timeline;
};

// Null with a reason for text that is not a scene document; unknown fields are ignored.
std::shared_ptr<const SceneDoc> parseSceneDoc(std::string_view text, std::string* error = nullptr);

}  // namespace stage

/*
 * Turns scene text into a SceneDoc: first the node tree, through the recursive readNode, then the
 * optional timeline, whose tracks go through readTrack. Errors are handled in two ways. Text that
 * is not JSON, a missing root, and a node that is not an object or lies too deep reject the whole
 * document, while a bad field, key, track or animation falls back to a default or is dropped. The
 * player relies on what is settled here: keys sorted by frame, and values of the type their
 * track's property needs.
 */
#include "engine/timeline/SceneDoc.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

namespace stage {

namespace {

using json = nlohmann::json;

// No scene needs numbers beyond this; clamping here, in double, keeps every later narrowing to float or int
// defined whatever a file holds (3e9, 1e20, 1e300).
constexpr double kMaxMagnitude = 1e6;

// A JSON number as a double, clamped to the magnitude above.
double bounded(const json& v) {
    double d = v.get<double>();
    // std::clamp would hand a NaN straight back, so it is caught first.
    return std::isnan(d) ? 0 : std::clamp(d, -kMaxMagnitude, kMaxMagnitude);
}

// Tolerant readers: a field of the wrong type keeps its default.
double numD(const json& j, const char* key, double def) {
    auto it = j.find(key);
    return (it != j.end() && it->is_number()) ? bounded(*it) : def;
}

float num(const json& j, const char* key, float def) { return static_cast<float>(numD(j, key, def)); }

// Whole-number fields are clamped to their own range in floating point first, then truncated.
int wholeNum(const json& j, const char* key, int def, double lo, double hi) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return def;
    double d = it->get<double>();
    // Clamping before the cast keeps the conversion defined: an opacity of 300 gives 255, -5 gives
    // 0 and 254.9 gives 254.
    return std::isnan(d) ? def : static_cast<int>(std::clamp(d, lo, hi));
}

// Writes out only on success, so a caller can pass a field directly and keep its default when the
// value is not a pair of numbers.
bool readVec2(const json& v, Vec2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {static_cast<float>(bounded(v[0])), static_cast<float>(bounded(v[1]))};
    return true;
}

std::string str(const json& j, const char* key) {
    auto it = j.find(key);
    return (it != j.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// The root is depth 0, so 65 levels are accepted. The limit bounds the recursion here and in the
// code that later builds nodes from the tree.
constexpr int kMaxDepth = 64;

// False means the whole document is refused, with the reason in error when the caller gave one. A
// failure in any descendant travels up unchanged through the recursive calls.
bool readNode(const json& j, NodeDesc& n, int depth, std::string* error) {
    if (!j.is_object()) {
        if (error) *error = "node is not an object";
        return false;
    }
    if (depth > kMaxDepth) {
        if (error) *error = "nodes nested too deeply";
        return false;
    }
    n.name = str(j, "name");
    // A missing or unknown type leaves the default, a plain node.
    std::string type = str(j, "type");
    if (type == "sprite") n.type = NodeDesc::Type::Sprite;
    else if (type == "particle") n.type = NodeDesc::Type::Particle;
    n.image = str(j, "image");
    n.file = str(j, "file");
    if (auto it = j.find("position"); it != j.end()) readVec2(*it, n.position);
    if (auto it = j.find("anchor"); it != j.end()) {
        Vec2 a;
        // Left unset when absent or malformed, because the default anchor depends on the node type
        // and is chosen when the node is built.
        if (readVec2(*it, a)) n.anchor = a;
    }
    if (auto it = j.find("size"); it != j.end()) {
        Vec2 s;
        if (readVec2(*it, s)) n.size = Size(s.x, s.y);
    }
    if (auto it = j.find("scale"); it != j.end()) {
        Vec2 s;
        // A single number scales both axes: 2 means the same as [2, 2].
        if (it->is_number()) n.scaleX = n.scaleY = static_cast<float>(bounded(*it));
        else if (readVec2(*it, s)) n.scaleX = s.x, n.scaleY = s.y;
    }
    n.rotation = num(j, "rotation", 0);
    n.opacity = wholeNum(j, "opacity", 255, 0, 255);
    if (auto it = j.find("visible"); it != j.end() && it->is_boolean()) n.visible = it->get<bool>();
    // Both limits are exact in a double, so the cast to int cannot overflow.
    n.z = wholeNum(j, "z", 0, INT_MIN, INT_MAX);
    if (auto it = j.find("children"); it != j.end() && it->is_array()) {
        for (const auto& c : *it) {
            NodeDesc child;
            if (!readNode(c, child, depth + 1, error)) return false;
            n.children.push_back(std::move(child));
        }
    }
    return true;
}

std::optional<Ease> easeByName(const std::string& s) {
    static const std::pair<const char*, Ease> kNames[] = {
        {"linear", Ease::Linear},         {"quadIn", Ease::QuadIn},       {"quadOut", Ease::QuadOut},
        {"quadInOut", Ease::QuadInOut},   {"cubicIn", Ease::CubicIn},     {"cubicOut", Ease::CubicOut},
        {"cubicInOut", Ease::CubicInOut}, {"sineInOut", Ease::SineInOut}, {"backOut", Ease::BackOut},
        {"bounceOut", Ease::BounceOut}};
    for (auto& [name, e] : kNames)
        if (s == name) return e;
    return std::nullopt;
}

// Fills t and returns true when it is worth playing: a known property and at least one usable key.
// On false t may be half filled and has to be thrown away.
bool readTrack(const json& j, Track& t) {
    if (!j.is_object()) return false;
    std::string path = str(j, "node");
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        // Empty pieces are skipped, so "/a//b/" gives a, b. An empty string leaves the path empty,
        // which addresses the node the timeline runs on.
        if (slash > start) t.path.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    static const std::pair<const char*, Track::Property> kProps[] = {{"position", Track::Property::Position},
                                                                     {"scale", Track::Property::Scale},
                                                                     {"rotation", Track::Property::Rotation},
                                                                     {"opacity", Track::Property::Opacity},
                                                                     {"visible", Track::Property::Visible},
                                                                     {"image", Track::Property::Image}};
    std::string prop = str(j, "property");
    bool known = false;
    for (auto& [name, p] : kProps)
        if (prop == name) t.property = p, known = true;
    if (!known) return false;
    auto keys = j.find("keys");
    if (keys == j.end() || !keys->is_array()) return false;
    for (const auto& k : *keys) {
        if (!k.is_object()) continue;
        auto v = k.find("value");
        if (v == k.end()) continue;
        TrackKey key;
        key.frame = numD(k, "frame", 0);
        // A missing or unknown ease keeps the key's linear default.
        if (auto e = easeByName(str(k, "ease"))) key.ease = *e;
        Vec2 p;
        // Each case stores the variant alternative that the player later asks for by type. A value
        // of the wrong type hits continue, which moves on to the next key and so skips the
        // push_back below.
        switch (t.property) {
            case Track::Property::Position:
                if (!readVec2(*v, p)) continue;
                key.value = p;
                break;
            case Track::Property::Scale:
                if (v->is_number())
                    key.value = Vec2(static_cast<float>(bounded(*v)), static_cast<float>(bounded(*v)));
                else if (readVec2(*v, p)) key.value = p;
                else continue;
                break;
            case Track::Property::Rotation:
            case Track::Property::Opacity:
                if (!v->is_number()) continue;
                // Opacity is not limited to 0..255 here; the player does that after interpolating.
                key.value = static_cast<float>(bounded(*v));
                break;
            case Track::Property::Visible:
                if (!v->is_boolean()) continue;
                key.value = v->get<bool>();
                break;
            case Track::Property::Image:
                if (!v->is_string()) continue;
                key.value = v->get<std::string>();
                break;
        }
        t.keys.push_back(std::move(key));
    }
    // The player searches forward and needs ascending frames. Stable order matters for keys on the
    // same frame: they stay in file order, and the player settles on the last of them.
    std::stable_sort(t.keys.begin(), t.keys.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
    return !t.keys.empty();
}

}  // namespace

std::shared_ptr<const SceneDoc> parseSceneDoc(std::string_view text, std::string* error) {
    // With exceptions switched off, bad text comes back as a discarded value.
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "not valid JSON";
        return nullptr;
    }
    if (!j.is_object() || !j.contains("root")) {
        if (error) *error = "no root node";
        return nullptr;
    }
    auto doc = std::make_shared<SceneDoc>();
    if (!readNode(j["root"], doc->root, 0, error)) return nullptr;
    // The root always leaves here with a size and an anchor, so a scene that names neither is 960
    // x 640 with its anchor at (0, 0).
    if (!doc->root.size) doc->root.size = Size(960, 640);
    if (!doc->root.anchor) doc->root.anchor = Vec2(0, 0);
    if (auto tl = j.find("timeline"); tl != j.end() && tl->is_object()) {
        doc->timeline.fps = numD(*tl, "fps", 30);
        // Zero would hold the player on one frame and a negative rate would run it backwards past
        // its start.
        if (doc->timeline.fps <= 0) doc->timeline.fps = 30;
        if (auto an = tl->find("animations"); an != tl->end() && an->is_array()) {
            for (const auto& a : *an) {
                if (!a.is_object()) continue;
                std::string name = str(a, "name");
                double s = numD(a, "start", 0), e = numD(a, "end", 0);
                // start may equal end, which gives a one-frame pose. When a name occurs twice, the
                // later entry wins.
                if (!name.empty() && e >= s) doc->timeline.animations[name] = {s, e};
            }
        }
        if (auto tr = tl->find("tracks"); tr != tl->end() && tr->is_array()) {
            for (const auto& t : *tr) {
                Track track;
                // A track that cannot be used is dropped alone; the rest of the document stays
                // valid.
                if (readTrack(t, track)) doc->timeline.tracks.push_back(std::move(track));
            }
        }
    }
    return doc;
}

}  // namespace stage

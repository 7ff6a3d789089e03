/*
 * Walks the running scene recursively and writes it out as one ordered JSON document, stamped with
 * the frame count and game time. The values are read from the engine at the moment of the call, so
 * two dumps without a frame between them carry the same stamp.
 */
#include "tools/cakegame/Dump.h"

#include <fstream>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Scene.h"
#include "engine/timeline/Timeline.h"

namespace cakegame {

using namespace stage;

namespace {

nlohmann::ordered_json dumpNode(const Node& n) {
    nlohmann::ordered_json j;
    j["name"] = n.name();
    j["type"] = n.typeName();
    Rect box = n.worldBoundingBox();
    j["box"] = {box.minX(), box.minY(), box.size.width, box.size.height};
    j["visible"] = n.isVisible();
    j["opacity"] = n.opacity();
    j["z"] = n.localZOrder();
    j["globalZ"] = n.globalZOrder();
    auto anims = nlohmann::ordered_json::array();
    for (Action* a : Engine::get().scheduler().actionsOf(&n)) {
        // Other kinds of action on the node, and timelines that are not playing, are left out.
        auto* t = dynamic_cast<Timeline*>(a);
        if (t && t->isPlaying()) anims.push_back({{"file", t->file()}, {"name", t->currentAnimation()}});
    }
    if (!anims.empty()) j["animations"] = anims;
    auto kids = nlohmann::ordered_json::array();
    for (Node* c : n.sortedChildren()) kids.push_back(dumpNode(*c));
    if (!kids.empty()) j["children"] = kids;
    return j;
}

}  // namespace

nlohmann::ordered_json dumpScene() {
    Director& d = Engine::get().director();
    nlohmann::ordered_json j;
    j["frame"] = d.frameCount();
    j["t"] = d.gameTime();
    // With no running scene this is JSON null, so the key is still present for readers.
    j["scene"] = d.runningScene() ? dumpNode(*d.runningScene()) : nullptr;
    return j;
}

bool writeDump(const std::string& path, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    // The replace handler turns invalid UTF-8 in a name into U+FFFD; the default one would throw.
    out << dumpScene().dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return static_cast<bool>(out);
}

}  // namespace cakegame

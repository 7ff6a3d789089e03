/*
 * Turns scene files into node trees and timelines. Both go through one cache of parsed, read-only
 * documents keyed by the name as given, so repeated requests skip the disk and the parser until
 * the cache is cleared. A node request builds a fresh tree from the shared document, while a
 * timeline is handed the document itself.
 */
#include "engine/timeline/SceneReader.h"

#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

namespace stage {

namespace {

// Parsed documents by name; scene files are read again and again (several players from one file).
std::unordered_map<std::string, std::shared_ptr<const SceneDoc>>& cache() {
    static std::unordered_map<std::string, std::shared_ptr<const SceneDoc>> c;
    return c;
}

std::shared_ptr<Node> build(const NodeDesc& d, bool isRoot) {
    std::shared_ptr<Node> n;
    switch (d.type) {
        case NodeDesc::Type::Sprite: n = d.image.empty() ? Sprite::createEmpty() : Sprite::create(d.image); break;
        case NodeDesc::Type::Particle: n = ParticleSystem::create(d.file); break;
        case NodeDesc::Type::Node: n = Node::make(); break;
    }
    n->setName(d.name);
    n->setPosition(d.position);
    // Without an anchor in the file, a plain child node gets (0, 0); the root, sprites and
    // particles keep what their creation gave them.
    if (d.anchor) n->setAnchorPoint(*d.anchor);
    else if (d.type == NodeDesc::Type::Node && !isRoot) n->setAnchorPoint({0, 0});
    if (d.size) n->setContentSize(*d.size);
    n->setScale(d.scaleX, d.scaleY);
    n->setRotation(d.rotation);
    // The cast keeps only the low eight bits, so the value must already be within 0..255: 256
    // would become 0.
    n->setOpacity(static_cast<uint8_t>(d.opacity));
    n->setVisible(d.visible);
    for (const auto& c : d.children) {
        auto child = build(c, false);
        // The parent applies z here, so a z on the root description has no effect.
        n->addChild(child, c.z);
    }
    return n;
}

}  // namespace

std::shared_ptr<const SceneDoc> SceneReader::document(const std::string& file) {
    if (auto it = cache().find(file); it != cache().end()) return it->second;
    std::shared_ptr<const SceneDoc> doc;
    if (Engine::running()) {
        FileUtils& files = Engine::get().files();
        std::string path = files.fullPathFor(file);
        auto text = path.empty() ? std::nullopt : files.readFile(path);
        if (path.empty()) {
            STAGE_LOGW("SCENE", "scene file not found: %s", file.c_str());
        } else if (text) {  // else the reader said why
            std::string error;
            doc = parseSceneDoc(*text, &error);
            if (!doc) STAGE_LOGW("SCENE", "bad scene file %s: %s", file.c_str(), error.c_str());
        }
    }
    // Null is stored too: a missing or bad file is logged once, then stays null until clearCache.
    cache()[file] = doc;
    return doc;
}

std::shared_ptr<Node> SceneReader::createNode(const std::string& file) {
    auto doc = document(file);
    if (!doc) {
        // Callers get an empty 960x640 node instead of null.
        auto empty = Node::make();
        empty->setContentSize({960, 640});
        return empty;
    }
    return build(doc->root, true);
}

std::shared_ptr<Timeline> SceneReader::createTimeline(const std::string& file) {
    return std::make_shared<Timeline>(file, document(file));
}

// Documents still held through a shared_ptr elsewhere outlive this.
void SceneReader::clearCache() { cache().clear(); }

}  // namespace stage

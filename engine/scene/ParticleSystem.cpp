/*
 * Connects a node to a ParticleSim built from a definition file. create() finds, reads and parses
 * the file, and only after that fills sim_ and schedules updates; an earlier exit returns a node
 * without sim_, on which the other methods do nothing. The node's position is copied into the
 * simulation on entering, before each update and before a reset, so new particles are born where
 * the node currently is.
 */
#include "engine/scene/ParticleSystem.h"

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/TextureCache.h"

namespace stage {

ParticleSystem::ParticleSystem() { setAnchorPoint({0.5f, 0.5f}); }

std::string particleTextureName(const FileUtils& files, const std::string& defPath, const std::string& texture) {
    // For fx/fire.plist and spark.png this gives fx/spark.png. Without a slash find_last_of
    // returns npos, and npos + 1 wraps to 0, leaving an empty directory part.
    std::string beside = defPath.substr(0, defPath.find_last_of('/') + 1) + texture;
    return files.isFileExist(beside) ? beside : texture;
}

std::shared_ptr<ParticleSystem> ParticleSystem::create(const std::string& file) {
    auto ps = std::make_shared<ParticleSystem>();
    ps->file_ = file;
    if (!Engine::running()) return ps;
    FileUtils& files = Engine::get().files();
    std::string path = files.fullPathFor(file);
    auto text = path.empty() ? std::nullopt : files.readFile(path);
    if (!text) {
        // A file that is there but cannot be read was named by the reader already.
        if (path.empty()) STAGE_LOGW("PARTICLE", "particle file not found: %s", file.c_str());
        return ps;
    }
    std::string error;
    auto def = parseParticleDef(*text, &error);
    if (!def) {
        STAGE_LOGW("PARTICLE", "bad particle file %s: %s", file.c_str(), error.c_str());
        return ps;
    }
    if (!def->textureFileName.empty())
        ps->texture_ = Engine::get().textures().addImage(particleTextureName(files, path, def->textureFileName));
    ps->additive_ = def->blendFuncDestination == 1;
    // A fixed seed per file keeps runs reproducible.
    uint32_t seed = 2166136261u;
    // The product wraps modulo 2^32. The cast to uint8_t makes bytes above 127 hash alike whether
    // char is signed or not.
    for (char c : file) seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
    ps->sim_.emplace(*def, seed);
    ps->scheduleUpdate();
    return ps;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    if (sim_) sim_->setSourcePosition(position());
}

void ParticleSystem::resetSystem() {
    if (!sim_) return;
    sim_->setSourcePosition(position());
    sim_->resetSystem();
}

void ParticleSystem::stopSystem() {
    if (sim_) sim_->stopSystem();
}

bool ParticleSystem::isActive() const { return sim_ && sim_->active(); }

void ParticleSystem::update(float dt) {
    if (!sim_) return;
    sim_->setSourcePosition(position());
    sim_->update(dt);
}

}  // namespace stage

// A particle emitter node built from a definition file. Particles live in the parent's space: moving the
// node moves where new particles are born, so a trail stays behind a moving emitter.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/ParticleSim.h"

namespace stage {

class FileUtils;
class Texture;

// The image that a definition found at `defPath` names as `texture`: the file beside the definition when
// there is one (as editors save it), else `texture` as an asset name.
std::string particleTextureName(const FileUtils& files, const std::string& defPath, const std::string& texture);

class ParticleSystem : public Node {
public:
    ParticleSystem();
    // Never null: a missing or malformed file gives an emitter that emits nothing (and one log line).
    static std::shared_ptr<ParticleSystem> create(const std::string& file);

    void resetSystem();
    void stopSystem();
    bool isActive() const;
    const std::string& file() const { return file_; }
    const ParticleSim* sim() const { return sim_ ? &*sim_ : nullptr; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    bool additive() const { return additive_; }

    void onEnter() override;
    void update(float dt) override;

private:
    std::string file_;
    std::optional<ParticleSim> sim_;
    std::shared_ptr<Texture> texture_;
    bool additive_ = false;
};

}  // namespace stage

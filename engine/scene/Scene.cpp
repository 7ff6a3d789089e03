/*
 * Gives scenes and layers the director's visible size, or 960 by 640 when no engine runs.
 */
#include "engine/scene/Scene.h"

#include "engine/core/Director.h"
#include "engine/core/Engine.h"

namespace stage {

namespace {
Size screenDesignSize() { return Engine::running() ? Engine::get().director().visibleSize() : Size(960, 640); }
}  // namespace

Scene::Scene() { setContentSize(screenDesignSize()); }

std::shared_ptr<Scene> Scene::createWithPhysics() {
    auto s = std::make_shared<Scene>();
    s->world_ = std::make_unique<PhysicsWorld>();
    return s;
}

Layer::Layer() { setContentSize(screenDesignSize()); }

bool Layer::init() {
    // Measured again, as the visible size may have changed since construction.
    setContentSize(screenDesignSize());
    return true;
}

}  // namespace stage

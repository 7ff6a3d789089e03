// Particle files: read, emitted and simulated for a second, drawn headless.
#include <cstdint>
#include <string>

#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "tests/fuzz/FuzzSupport.h"

// Gives one input a whole engine life: its bytes go into the linked pack, the emitter made from
// them runs for 30 frames, then 2 more after its stop, and shutdown leaves the next input a fresh
// engine.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startEngineOnInput("particles/fuzzInput.plist", data, size);
    auto scene = stage::Scene::create();
    auto emitter = stage::ParticleSystem::create("particles/fuzzInput.plist");
    emitter->setPosition(stage::Vec2(480, 320));
    scene->addChild(emitter);
    stage::Engine::get().director().runWithScene(scene);
    fuzz::frames(30);
    emitter->stopSystem();
    fuzz::frames(2);
    stage::Engine::shutdown();
    return 0;
}

// Scene files: read, built into nodes, each animation played for a few frames, drawn headless.
#include <cstdint>
#include <string>

#include "engine/scene/Scene.h"
#include "engine/timeline/SceneReader.h"
#include "tests/fuzz/FuzzSupport.h"

// Takes one input through a whole engine life: the bytes become a scene file, the nodes built from
// it run in a scene, and a timeline from the same file plays on their root before shutdown.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startEngineOnInput("scenes/fuzzInput.csb", data, size);
    // Inputs share one file name, so a cached parse of the previous input could stand in for these
    // bytes.
    stage::SceneReader::clearCache();
    auto scene = stage::Scene::create();
    auto root = stage::SceneReader::createNode("scenes/fuzzInput.csb");
    scene->addChild(root);
    stage::Engine::get().director().runWithScene(scene);
    auto timeline = stage::SceneReader::createTimeline("scenes/fuzzInput.csb");
    root->runAction(timeline);
    fuzz::frames(2);
    if (auto doc = stage::SceneReader::document("scenes/fuzzInput.csb")) {
        int played = 0;
        for (const auto& [name, range] : doc->timeline.animations) {
            // Stops after four, however many the file names; the flag passed to play runs false,
            // true, false, true.
            if (++played > 4) break;
            timeline->play(name, played % 2 == 0);
            fuzz::frames(8);
        }
    }
    stage::Engine::shutdown();
    return 0;
}

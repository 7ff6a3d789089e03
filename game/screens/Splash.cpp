/*
 * Plays the loading animation for a fixed time and then runs the next scene. init() resets the
 * stored ad state and calls showLoading(), which builds the nodes and hands over to makeLoad() for
 * the timed steps. Scene touch stays off from showLoading() until the last step.
 */
#include "game/screens/Splash.h"

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/timeline/SceneReader.h"
#include "game/common/Keys.h"
#include "game/screens/NextScene.h"

namespace cake {

using namespace stage;

// If the layer fails to initialise, the scene is still returned, but empty.
std::shared_ptr<Scene> Splash::createScene() {
    auto scene = Scene::create();
    if (auto layer = create()) scene->addChild(layer);
    return scene;
}

std::shared_ptr<Splash> Splash::create() {
    auto layer = std::make_shared<Splash>();
    return layer->init() ? layer : nullptr;
}

bool Splash::init() {
    if (!Layer::init()) return false;
    Engine::get().textures().removeUnusedTextures();
    for (const StringKey& k : {keys::rulesMetaResponce, keys::rulesExitMetaResponce, keys::exitImagePath,
                               keys::adImagePath, keys::newImagePath})
        write(k, "NULL");
    write(keys::laodingImages, true);
    write(keys::downloadAdImageComplete, false);
    write(keys::downloadExitImageComplete, false);
    write(keys::downloadThumbImageComplete, false);
    showLoading();
    return true;
}

void Splash::showLoading() {
    disableSceneTouch();
    auto node = SceneReader::createNode("loadingSc.csb");
    auto timeline = SceneReader::createTimeline("loadingSc.csb");
    loadingNode_ = node.get();
    loadingTimeline_ = timeline.get();
    // The timeline has to be running on the node before makeLoad() plays its animations by name;
    // the members keep only borrowed pointers.
    node->runAction(timeline);
    addChild(node, 20);

    auto particle = ParticleSystem::create("Adloading/title.plist");
    particle->setPosition(480, 426);
    loadingNode_->addChild(particle, 2);
    particle->resetSystem();
    titleParticle_ = particle.get();
    makeLoad();
}

void Splash::makeLoad() {
    runAction(sequence({
        call([this] { loadingTimeline_->play("loadingAni", true); }),
        wait(6.0),
        call([this] { loadingTimeline_->play("Empty", false); }),
        wait(0.5),
        call([this] {
            enableSceneTouch();
            // Done before the next scene is built, since the listeners that scene registers while
            // it is built would be wiped too.
            Engine::get().events().removeAllEventListeners();
            runScene(nextScene(SceneId::Splash, Exit::Forward));
        }),
    }));
}

}  // namespace cake

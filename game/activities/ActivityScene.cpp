/*
 * Builds and runs the frame that the activity scenes derive from. setup() adds the physics edge,
 * the listeners and the background, then calls the scene's setupContent() and last LoadButton().
 * After the enter transition the intro steps run as a timed sequence on the layer. Touches pass
 * the touchLocked_ gate, then the frame buttons, then the scene's own hooks. Timed steps are
 * actions of this layer, so leave() cancels them while goOn() lets them run on.
 */
#include "game/activities/ActivityScene.h"

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/core/Device.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneReader.h"
#include "engine/timeline/Timeline.h"
#include "game/common/Keys.h"
#include "game/screens/exitMenu.h"

namespace cake {

using namespace stage;

// A null node is never hit, so a scene without a next button, or an asset without some node, needs
// no check of its own. The box is in the space of the node's parent, so p must be in that space
// too. Visibility plays no part: callers test it themselves.
bool hits(const Node* node, Vec2 p) { return node && node->boundingBox().contains(p); }

bool overlaps(const Node* a, const Node* b) { return a && b && a->boundingBox().intersects(b->boundingBox()); }

// Runs after construction, from create(), so the virtual hooks reach the derived scene. A false
// result makes create() return null.
bool ActivityScene::setup(PhysicsWorld* world) {
    if (!Layer::init()) return false;
    Engine::get().textures().removeUnusedTextures();
    touchLocked_ = false;
    setPhyWorld(world);

    EventDispatcher& events = Engine::get().events();
    auto contact = PhysicsContactListener::create();
    contact->onContactBegin = [this](PhysicsContact&) { return onContactBegin(); };
    contact->onContactPreSolve = [this](PhysicsContact&, PhysicsContactPreSolve&) { return onContactPreSolve(); };
    contact->onContactPostSolve = [this](PhysicsContact&, const PhysicsContactPostSolve&) { onContactPostSolve(); };
    events.addEventListenerWithSceneGraphPriority(contact, this);

    Device::setAccelerometerEnabled(true);
    events.addEventListenerWithSceneGraphPriority(
        AccelerationListener::create([this](const Acceleration& a, Event* e) { onAcceleration(a, e); }), this);

    auto touch = TouchListener::create();
    // A touch claimed by onTouchBegan() goes no further to listeners below this layer.
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touch->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    touch->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    touch->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    events.addEventListenerWithSceneGraphPriority(touch, this);

    auto main = SceneReader::createNode(layout_.background);
    main->setPosition(480, 320);
    main->setAnchorPoint({0.5f, 0.5f});
    mainNode_ = main.get();
    addChild(main, 0);
    // Two players of the same file on one node let two animations run side by side, as the board
    // does with its buttons and its bird.
    mainTimeline_ = heldTimeline(mainNode_, layout_.background);
    mainTimeline2_ = heldTimeline(mainNode_, layout_.background);

    // mainNode_ and both timelines are ready here, so the hook can look up children and play
    // animations. The frame buttons and emitters are still null.
    setupContent();
    LoadButton();
    return true;
}

void ActivityScene::setPhyWorld(PhysicsWorld* world) {
    physicsWorld_ = world;
    Size s = Engine::get().director().visibleSize();
    auto body = PhysicsBody::createEdgeBox(s, {0.1f, 0.5f, 0.5f}, 3);
    auto edge = Node::make();
    // The edge box is centred on its node, so the node goes to the middle of the visible area.
    edge->setPosition(s.width / 2, s.height / 2);
    edge->setPhysicsBody(body);
    addChild(edge);
}

// The z-orders set what covers what: background 0, buttons 1, celebration 5, trail 6, top strip 9.
void ActivityScene::LoadButton() {
    addCameraButton();
    if (layout_.next) {
        auto next = Sprite::create("next.png");
        next->setPosition(*layout_.next);
        nextButton_ = next.get();
        addChild(next, 1);
    }
    auto home = Sprite::create("home.png");
    home->setPosition(layout_.home);
    homeButton_ = home.get();
    addChild(home, 1);
    addSoundButton(layout_.sound.x, layout_.sound.y, this);
    if (layout_.topStrip) {
        auto strip = Sprite::create("black11.png");
        // Anchored by its top left corner at y 640, the strip hangs down from the top edge.
        strip->setAnchorPoint({0, 1});
        strip->setPosition(0, 640);
        topStrip_ = strip.get();
        addChild(strip, 9);
    }
    addHandPointer();
    auto celebration = ParticleSystem::create("particles/DressUpEnd.plist");
    celebration->setPosition(480, 320);
    addChild(celebration, 5);
    // The emitter is stopped at once and stays quiet until burst() resets it; the trail below
    // waits for restartTrail() in the same way.
    celebration->stopSystem();
    celebrationEmitter_ = celebration.get();
    auto trail = ParticleSystem::create(layout_.trail);
    trail->setPosition(480, 320);
    addChild(trail, 6);
    trail->stopSystem();
    trailEmitter_ = trail.get();
}

// Polls the stored flag every 2 s and keeps touches locked until it is set. With the flag set
// after 3 s, the checks at 0 and 2 s wait on and the one at 4 s unlocks.
void ActivityScene::loadBigBanner() {
    touchLocked_ = true;
    if (read(keys::BigBannerCross)) {
        touchLocked_ = false;
        return;
    }
    runAction(sequence({wait(2), call([this] { loadBigBanner(); })}));
}

void ActivityScene::onEnter() {
    enterExtras();
    exitDialog_ = exitMenu::attachTo(this);
    Layer::onEnter();
}

void ActivityScene::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    playEffect("sounds/startSP.mp3", false);
    // The waits add up: introStep() comes 1 s after the transition, secondIntroStep() at 3.3333 s.
    std::vector<ActionPtr> steps = {wait(1), call([this] { introStep(); })};
    if (hasSecondIntroStep()) {
        steps.push_back(wait(2.3333));
        steps.push_back(call([this] { secondIntroStep(); }));
    }
    runAction(sequence(std::move(steps)));
}

void ActivityScene::onExit() {
    for (unsigned id : loopedEffects_) stopEffect(id);
    loopedEffects_.clear();
    Layer::onExit();
}

Vec2 ActivityScene::layerPoint(Touch* touch) const {
    return convertToNodeSpace(Engine::get().director().convertToGL(touch->locationInView()));
}

// A touch that begins under the lock is not claimed, so no move or end follows for it. The lock is
// read only here: a touch already claimed keeps reporting moves and its end after the lock is set.
bool ActivityScene::onTouchBegan(Touch* touch, Event*) {
    STAGE_LOGD("Activity", " __ %d  __ e = %d", read(keys::touchState) ? 1 : 0, touchLocked_ ? 1 : 0);
    if (touchLocked_) return false;
    Vec2 p = layerPoint(touch);
    frameButtons(p);
    return touchBeganContent(p);
}

void ActivityScene::onTouchMoved(Touch* touch, Event*) {
    Vec2 p = layerPoint(touch);
    if (trailEmitter_) trailEmitter_->setPosition(p);
    touchMovedContent(p);
}

void ActivityScene::onTouchEnded(Touch* touch, Event*) {
    if (trailEmitter_) trailEmitter_->stopSystem();
    touchEndedContent(layerPoint(touch));
}

// A cancelled touch ends like a lifted finger, so the trail stops and the scene's end hook still
// runs, for example to release a carried item.
void ActivityScene::onTouchCancelled(Touch* touch, Event* event) { onTouchEnded(touch, event); }

void ActivityScene::frameButtons(Vec2 p) {
    if (hits(homeButton_, p)) onHome();
    if (hits(nextButton_, p)) onNext();
}

bool ActivityScene::touchBeganContent(Vec2 p) {
    restartTrail(p);
    return true;
}

void ActivityScene::restartTrail(Vec2 p) {
    if (!trailEmitter_) return;
    // The emitter moves first, so the restarted trail begins under the finger.
    trailEmitter_->setPosition(p);
    trailEmitter_->resetSystem();
}

// The remainder is 0 to 5, so the files are "0.mp3" to "5.mp3".
void ActivityScene::praise() { playEffect("sounds/Exp/" + std::to_string(std::rand() % 6) + ".mp3", false); }

void ActivityScene::burst() {
    if (celebrationEmitter_) celebrationEmitter_->resetSystem();
}

// Turns the list into one sequence of alternating waits and calls. Waits of 0.5, 1 and 2 run their
// steps at 0.5, 1.5 and 3.5 s. A second call starts its own sequence beside the first and does not
// replace it.
void ActivityScene::runSteps(std::vector<TimedStep> steps) {
    std::vector<ActionPtr> actions;
    for (auto& s : steps) {
        actions.push_back(wait(s.wait));
        actions.push_back(call(std::move(s.run)));
    }
    runAction(sequence(std::move(actions)));
}

unsigned ActivityScene::playLoopedEffect(const std::string& file) {
    unsigned id = playEffect(file, true);
    loopedEffects_.push_back(id);
    return id;
}

void ActivityScene::stopSounds() {
    stopAllEffect();
    loopedEffects_.clear();
}

// The raw pointer is borrowed: the node's running action keeps the timeline alive, or
// detachedTimelines_ does when there is no node.
Timeline* ActivityScene::heldTimeline(Node* node, const std::string& file) {
    auto timeline = SceneReader::createTimeline(file);
    if (!node) {
        // A node missing from the asset: the player is kept but drives nothing, so callers never hold null.
        detachedTimelines_.push_back(timeline);
        return timeline.get();
    }
    node->runAction(timeline);
    timeline->gotoFrameAndPause(0);
    return timeline.get();
}

// A null parent gives null as well, so a lookup inside a missing node ends in a warning.
Node* ActivityScene::child(Node* parent, const std::string& name) const {
    Node* n = parent ? parent->getChildByName(name) : nullptr;
    if (!n) STAGE_LOGW("Activity", "%s: no node \"%s\"", typeName().c_str(), name.c_str());
    return n;
}

void ActivityScene::setUpGirl(const char* file) {
    girlNode_ = child(mainNode_, "Girl");
    girlBreathTimeline_ = heldTimeline(girlNode_, file);
    girlMainTimeline_ = heldTimeline(girlNode_, file);
    girlBreathTimeline_->play("Breathing", true);
}

// The old sounds stop before the selection sound starts, or it would be cut off with them.
// Listeners are removed before next() makes the new scene, because any listeners registered during
// its setup would otherwise be removed too.
void ActivityScene::leave(SceneMaker next) {
    disableSceneTouch();
    stopAllActions();
    stopAllEffect();
    playEffect("sounds/selection.mp3", false);
    Engine::get().events().removeAllEventListeners();
    runWithInterScene(next());
}

void ActivityScene::goOn(SceneMaker next) {
    stopAllEffect();
    disableSceneTouch();
    playEffect("sounds/selection.mp3", false);
    Engine::get().events().removeAllEventListeners();
    runWithInterScene(next());
}

void ActivityScene::leaveAfterHalfSecond(SceneMaker next) {
    disableSceneTouch();
    // The function returns before the wait ends, so next is captured by value. The wait is an
    // action of this layer: stopAllActions() within that half second cancels the departure.
    runAction(sequence({wait(0.5), call([this, next] {
                            stopAllActions();
                            stopAllEffect();
                            playEffect("sounds/selection.mp3", false);
                            Engine::get().events().removeAllEventListeners();
                            runWithInterScene(next());
                        })}));
}

}  // namespace cake

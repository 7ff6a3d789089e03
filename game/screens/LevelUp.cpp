/*
 * Lays a popup from a scene file over a layer, hides the menu it is given, and keeps its buttons
 * dead until a timed reveal has run. The set-up finds the parts by name and leaves null for a
 * missing one, so later methods test the button and text pointers before use. showLevel opens
 * input as its last step; a touch on home then stores the level number and changes scene, while
 * replay and next only end input.
 */
#include "game/screens/LevelUp.h"

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneReader.h"
#include "game/common/Keys.h"
#include "game/screens/NextScene.h"

namespace cake {

using namespace stage;

namespace {
constexpr const char* kTag = "LevelUp";
constexpr const char* kPopupFile = "levelUpMenu_0.csb";
}  // namespace

std::shared_ptr<LevelUp> LevelUp::createLevelUp(Menu* menu, Layer* parent, int number) {
    return create(menu, parent, number);
}

std::shared_ptr<LevelUp> LevelUp::create(Menu* menu, Layer* parent, int number) {
    auto layer = std::make_shared<LevelUp>();
    return layer->init(menu, parent, number) ? layer : nullptr;
}

// A null parent is accepted, so lookups can be nested: if "popup" is missing, the search for
// "Text" inside it also gives null, with a warning for each.
Node* LevelUp::popupChild(Node* parent, const char* name) const {
    Node* n = parent ? parent->getChildByName(name) : nullptr;
    if (!n) STAGE_LOGW(kTag, "%s has no node \"%s\"", kPopupFile, name);
    return n;
}

// Null covers both a missing node and one that is not a particle system. A found burst is silenced
// here, and showLevel restarts the two hearts with resetSystem.
ParticleSystem* LevelUp::stoppedBurst(const char* name) const {
    auto* burst = dynamic_cast<ParticleSystem*>(popupChild(popupNode_, name));
    if (burst) burst->stopSystem();
    return burst;
}

bool LevelUp::init(Menu* menu, Layer*, int number) {
    if (!Layer::init()) return false;
    levelNumber_ = number;
    touchListener_ = TouchListener::create();
    touchListener_->setSwallowTouches(true);
    touchListener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    Engine::get().events().addEventListenerWithSceneGraphPriority(touchListener_, this);
    touchActive_ = false;

    auto popup = SceneReader::createNode(kPopupFile);
    if (menu) {
        menu->setEnabled(false);
        menu->setVisible(false);
    }
    popup->setPosition(480, 320);
    popup->setAnchorPoint({0.5f, 0.5f});
    popup->setScale(1.0f);
    addChild(popup, 15);
    popup->setGlobalZOrder(10);
    // A plain pointer that owns nothing: it relies on the layer keeping the popup as its child.
    popupNode_ = popup.get();

    auto timeline = SceneReader::createTimeline(kPopupFile);
    popupNode_->runAction(timeline);
    popupTimeline_ = timeline.get();

    homeButton_ = popupChild(popupNode_, "home");
    nextButton_ = popupChild(popupNode_, "next_btn");
    replayButton_ = popupChild(popupNode_, "replay");
    captureButton_ = popupChild(popupNode_, "capture");
    textSprite_ = dynamic_cast<Sprite*>(popupChild(popupChild(popupNode_, "popup"), "Text"));
    heartBurst0_ = stoppedBurst("heart0");
    heartBurst1_ = stoppedBurst("heart1");
    starBurst_ = stoppedBurst("star");
    return true;
}

void LevelUp::showLevel() {
    // The waits add up: the first heart comes at 0.33 s, the sound and second heart at 0.48 s, and
    // the text animation with open input at 1.48 s.
    runAction(sequence({
        call([this] { popupTimeline_->play("ToyRewardGiven", false); }),
        wait(0.33),
        call([this] {
            if (heartBurst0_) heartBurst0_->resetSystem();
        }),
        wait(0.15),
        call([this] {
            playEffect("sounds/congratulation.mp3", false);
            if (heartBurst1_) heartBurst1_->resetSystem();
        }),
        wait(1.0),
        call([this] {
            popupTimeline_->play("TextAni", true);
            touchActive_ = true;
        }),
    }));
}

void LevelUp::hideLevel() { popupNode_->setVisible(false); }

void LevelUp::hideLevelBtns() {
    for (Node* b : {nextButton_, homeButton_, replayButton_})
        if (b) b->setVisible(false);
}

void LevelUp::returncapture() {
    if (nextButton_) nextButton_->setVisible(false);
    if (textSprite_) textSprite_->setTexture("LevelUpReward/text2.png");
    if (captureButton_) captureButton_->setVisible(true);
}

// Scale 0 outlasts the hiding: a later returncapture makes the capture button visible again but
// does not restore its size.
void LevelUp::removenextbutton() {
    for (Node* b : {nextButton_, captureButton_}) {
        if (!b) continue;
        b->setVisible(false);
        b->setScale(0);
    }
    if (textSprite_) textSprite_->setTexture("levelUp/texyt2.png");
}

// Hidden buttons cannot be hit, so hideLevelBtns switches off their touch as well.
bool LevelUp::hit(Node* button, Vec2 p) { return button && button->isVisible() && button->boundingBox().contains(p); }

bool LevelUp::onTouchBegan(Touch* touch, Event*) {
    if (!touchActive_) return false;
    Vec2 p = convertToNodeSpace(touch->location());
    playEffect("sounds/selection.mp3", false);
    if (hit(homeButton_, p)) {
        write(keys::HandPointerPosition, levelNumber_);
        // Must come before nextScene, which builds the main menu at once; clearing afterwards
        // would also drop the listeners that menu has just registered.
        Engine::get().events().removeAllEventListeners();
        runScene(nextScene(SceneId::LevelUp, Exit::Home));
    } else if (hit(replayButton_, p) || hit(nextButton_, p)) {
        // The caller decides where replay and next lead; the popup only ends input.
        Engine::get().events().removeAllEventListeners();
    }
    return false;  // the layers below get the touch too
}

}  // namespace cake

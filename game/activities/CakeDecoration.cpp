#include "game/activities/CakeDecoration.h"

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/services/ScreenCapture.h"
#include "engine/timeline/SceneReader.h"
#include "engine/timeline/Timeline.h"
#include "game/common/Keys.h"
#include "game/screens/NextScene.h"

namespace cake {

using namespace stage;

namespace {

constexpr const char* kDecorationFiles[] = {"CakeDecorationSele1.csb", "CakeDecorationSele2.csb",
                                            "CakeDecorationSele3.csb", "CakeDecorationSele4.csb",
                                            "CakeDecorationSele5.csb"};

void show(Node* n, bool visible) {
    if (n) n->setVisible(visible);
}

}  // namespace

GamePlaySceneCakeDecoration::GamePlaySceneCakeDecoration()
    : ActivityScene({"CakeDecoration.csb", {565, 40}, std::nullopt, {665, 40}, true, "particles/moveParticle.plist"}) {}

std::shared_ptr<Scene> GamePlaySceneCakeDecoration::createScene() {
    auto scene = Scene::createWithPhysics();
    if (auto layer = create(scene->physicsWorld())) scene->addChild(layer);
    return scene;
}

std::shared_ptr<GamePlaySceneCakeDecoration> GamePlaySceneCakeDecoration::create(PhysicsWorld* world) {
    return ActivityScene::create<GamePlaySceneCakeDecoration>(world);
}

const char* GamePlaySceneCakeDecoration::decorationFile(int flavour) {
    return flavour >= 1 && flavour <= 5 ? kDecorationFiles[flavour - 1] : nullptr;
}

std::string GamePlaySceneCakeDecoration::toppingImage(int flavour, int cell) {
    return "CakeDecoTop/CakeTop" + std::to_string(flavour) + "/" + std::to_string(cell) + ".png";
}

void GamePlaySceneCakeDecoration::setupContent() {
    girlNode_ = child(mainNode_, "Girl");
    girlBreathTimeline_ = heldTimeline(girlNode_, "CakeMakingGirl.csb");
    girlMainTimeline_ = heldTimeline(girlNode_, "CakeMakingGirl.csb");
    girlBreathTimeline_->play("Breathing", true);

    flavour_ = read(keys::CakeSelection);
    if (!decorationFile(flavour_)) {
        // Only a damaged store gets here (the flavour selection always writes 1 ... 5): decorate the first
        // flavour's cake rather than show a scene that cannot be played.
        STAGE_LOGW("Decoration", "CakeSelection %d is not a flavour; decorating flavour 1", flavour_);
        flavour_ = 1;
    }
    const char* file = decorationFile(flavour_);
    auto layout = SceneReader::createNode(file);
    layout->setPosition(480, 320);
    layout->setAnchorPoint({0.5f, 0.5f});
    layoutNode_ = layout.get();
    addChild(layout, 1);
    layoutTimeline_ = heldTimeline(layoutNode_, file);

    tickButton_ = child(layoutNode_, "tickbutton");
    tickEnabled_ = false;
    toppingNode_ = dynamic_cast<Sprite*>(child(layoutNode_, "Applyitem4"));
    dropTarget_ = child(layoutNode_, "dummy0");
    decoGrid_ = child(layoutNode_, "DecoGrid");
    for (int i = 0; i < kButtons; ++i) {
        decoButtons_[i] = child(layoutNode_, "btn" + std::to_string(i));
        buttonEnabled_[i] = false;
        buttonDragging_[i] = false;
        buttonHome_[i] = decoButtons_[i] ? decoButtons_[i]->position() : Vec2();
        if (i < kCells) gridCells_[i] = child(decoGrid_, std::to_string(i + 1));
    }
    currentButton_ = 0;

    auto done = SceneReader::createNode("gameDone.csb");
    done->setPosition(480, 320);
    done->setAnchorPoint({0.5f, 0.5f});
    donePanel_ = done.get();
    addChild(done, 3);
    doneTimeline_ = heldTimeline(donePanel_, "gameDone.csb");
    donePanel_->setVisible(false);
    replyButton_ = child(donePanel_, "reply");
    doneHomeButton_ = child(donePanel_, "home1");
    replyEnabled_ = doneHomeEnabled_ = false;
}

void GamePlaySceneCakeDecoration::addCameraButton() {
    auto camera = Sprite::create("capture.png");
    camera->setPosition(765, 550);
    cameraButton_ = camera.get();
    addChild(camera, 1);
    camera->setVisible(false);
}

void GamePlaySceneCakeDecoration::enterExtras() {
    loadInterAd(this, nullptr);
    write(keys::isUnityAdCalled, true);
}

void GamePlaySceneCakeDecoration::introStep() {
    girlMainTimeline_->play("MainAni", true);
    hint(0);
    buttonEnabled_[0] = true;
}

void GamePlaySceneCakeDecoration::hint(int m) { layoutTimeline_->play("itemAni" + std::to_string(m), true); }

void GamePlaySceneCakeDecoration::frameButtons(Vec2 p) {
    if (hits(homeButton_, p)) onHome();
    if (cameraButton_ && cameraButton_->isVisible() && hits(cameraButton_, p)) takePhoto();
    if (doneHomeEnabled_ && hits(doneHomeButton_, p)) leave(routeFrom(SceneId::CakeDecoration, Exit::Home));
    if (replyEnabled_ && hits(replyButton_, p)) leave(routeFrom(SceneId::CakeDecoration, Exit::Again));
}

void GamePlaySceneCakeDecoration::onHome() { leaveAfterHalfSecond(routeFrom(SceneId::CakeDecoration, Exit::Home)); }

bool GamePlaySceneCakeDecoration::touchBeganContent(Vec2 p) {
    restartTrail(p);
    for (int i = 0; i < kButtons; ++i) {
        if (!buttonEnabled_[i] || !hits(decoButtons_[i], p)) continue;
        useButton(i);
        if (i < kButtons - 1) return true;  // picked up: this touch drags it
    }
    // The cells are tested in the grid's own space, wherever the grid's animation has put it.
    if (decoGrid_) {
        Vec2 inGrid = decoGrid_->convertToNodeSpace(convertToWorldSpace(p));
        for (int j = 0; j < kCells; ++j)
            if (hits(gridCells_[j], inGrid)) chooseTopping(j + 1);
    }
    if (tickEnabled_ && tickButton_ && tickButton_->isVisible() && hits(tickButton_, p)) confirmTopping();
    return true;
}

void GamePlaySceneCakeDecoration::useButton(int i) {
    playEffect("sounds/selection.mp3", false);
    layoutTimeline_->stop();
    if (i < kButtons - 1) {
        layoutTimeline_->play("itemEmpty" + std::to_string(i), false);
        currentButton_ = i;
        buttonDragging_[i] = true;
        return;
    }
    // The last button is tapped, never dragged: it brings the topping grid in.
    layoutTimeline_->play("itemEmpty4", false);
    show(decoButtons_[i], false);
    touchLocked_ = true;
    layoutTimeline_->play("GridCome", false);
    runSteps({{1, [this] { touchLocked_ = false; }}});
    buttonEnabled_[i] = false;
}

void GamePlaySceneCakeDecoration::chooseTopping(int cell) {
    touchLocked_ = true;
    if (toppingNode_) {
        toppingNode_->setTexture(toppingImage(flavour_, cell));
        toppingNode_->setVisible(true);
    }
    playEffect("sounds/completion.mp3", false);
    runSteps({{1, [this] {
                   praise();
                   burst();
                   tickEnabled_ = true;
                   show(tickButton_, true);
                   touchLocked_ = false;
                   show(cameraButton_, true);
               }}});
}

void GamePlaySceneCakeDecoration::confirmTopping() {
    show(tickButton_, false);
    touchLocked_ = true;
    burst();
    layoutTimeline_->play("GridOut", false);
    runSteps({{2, [this] {
                   praise();
                   touchLocked_ = false;
                   playEffect("sounds/congratulation2.mp3", false);
                   show(donePanel_, true);
                   replyEnabled_ = doneHomeEnabled_ = true;
               }}});
    tickEnabled_ = false;
}

void GamePlaySceneCakeDecoration::touchMovedContent(Vec2 p) {
    int k = currentButton_;
    if (!buttonDragging_[k] || !decoButtons_[k]) return;
    decoButtons_[k]->setPosition(p);
    if (overlaps(decoButtons_[k], dropTarget_)) drop(k);
}

void GamePlaySceneCakeDecoration::drop(int k) {
    buttonEnabled_[k] = false;
    buttonDragging_[k] = false;
    show(decoButtons_[k], false);
    layoutTimeline_->play("itemDrop" + std::to_string(k), false);
    runSteps({{0.5, [this] { playEffect("sounds/drag.mp3", false); }},
              {1, [this] {
                   burst();
                   praise();
               }},
              {2, [this, k] {
                   touchLocked_ = false;
                   hint(k + 1);
                   buttonEnabled_[k + 1] = true;
               }}});
}

void GamePlaySceneCakeDecoration::touchEndedContent(Vec2) {
    int k = currentButton_;
    if (!buttonDragging_[k]) return;
    // Released off the cake: the decoration flies back to its place and is offered again.
    touchLocked_ = true;
    buttonDragging_[k] = false;
    if (decoButtons_[k]) decoButtons_[k]->runAction(moveTo(0.3, buttonHome_[k]));
    runSteps({{0.3, [this, k] {
                   touchLocked_ = false;
                   hint(k);
               }}});
}

void GamePlaySceneCakeDecoration::takePhoto() {
    disableSceneTouch();
    playEffect("sounds/camera.mp3", false);
    playEffect("sounds/completion.mp3", false);
    // The picture shows the cake, not the controls.
    show(homeButton_, false);
    show(cameraButton_, false);
    hideSoundBtn();
    Engine::get().textures().removeUnusedTextures();
    // The handler may come after the scene has gone (home tapped meanwhile): it then has nothing to restore.
    std::weak_ptr<Node> self = weak_from_this();
    captureScreen(
        [self](bool ok, const std::string& path) {
            if (auto layer = std::static_pointer_cast<GamePlaySceneCakeDecoration>(self.lock()))
                layer->onScreenShot(ok, path);
        },
        kPhotoFile);
}

void GamePlaySceneCakeDecoration::onScreenShot(bool, const std::string&) {
    enableSceneTouch();
    show(homeButton_, true);
    show(cameraButton_, true);
    showSoundBtn();
}

}  // namespace cake

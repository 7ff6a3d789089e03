/*
 * Runs the cake decoration from the first dragged item to the congratulation panel. The stored
 * flavour picks the layout file and the topping pictures. buttons_ handles picking up, dragging
 * and releasing, and each drop plays one shared reaction through player_. The last button opens
 * the grid, a cell sets the topping and offers the tick and the camera, and the tick brings in the
 * panel. touchLocked_ covers the timed stretches between these stages, and the enabled flags say
 * which buttons may answer.
 */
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

// Nodes looked up by name may be missing from the asset, so null is passed over.
void show(Node* n, bool visible) {
    if (n) n->setVisible(visible);
}

// A decoration on the cake: it vanishes into its animation, a sound half a second on, burst and praise,
// and 3.5 s after the drop the next button is offered.
const Reaction& decorationReaction() {
    using Op = ReactionOp;
    // The waits add up from the drop: sound at 0.5 s, burst and praise at 1.5 s, unlock and
    // advance at 3.5 s. Being static, the reaction is built once and the returned reference stays
    // valid.
    static const Reaction r{{{Op::HideItem}, {Op::DropAnim}},
                            {{0.5, {{Op::Sound, "sounds/drag.mp3"}}},
                             {1, {{Op::Burst}, {Op::Praise}}},
                             {2, {{Op::Unlock}, {Op::Advance}}}}};
    return r;
}

}  // namespace

GamePlaySceneCakeDecoration::GamePlaySceneCakeDecoration()
    : ActivityScene(
          {"CakeDecoration.csb", {565, 40}, std::nullopt, {665, 40}, true, "particles/moveParticle.plist"}) {}

std::shared_ptr<Scene> GamePlaySceneCakeDecoration::createScene() {
    auto scene = Scene::createWithPhysics();
    if (auto layer = create(scene->physicsWorld())) scene->addChild(layer);
    return scene;
}

std::shared_ptr<GamePlaySceneCakeDecoration> GamePlaySceneCakeDecoration::create(PhysicsWorld* world) {
    return ActivityScene::create<GamePlaySceneCakeDecoration>(world);
}

const char* GamePlaySceneCakeDecoration::decorationFile(int flavour) {
    // Flavour 3 takes index 2, "CakeDecorationSele3.csb"; 0 and 6 give null, which setupContent()
    // uses as its validity test.
    return flavour >= 1 && flavour <= 5 ? kDecorationFiles[flavour - 1] : nullptr;
}

std::string GamePlaySceneCakeDecoration::toppingImage(int flavour, int cell) {
    // Flavour 2 with cell 3 gives "CakeDecoTop/CakeTop2/3.png".
    return "CakeDecoTop/CakeTop" + std::to_string(flavour) + "/" + std::to_string(cell) + ".png";
}

void GamePlaySceneCakeDecoration::setupContent() {
    setUpGirl("CakeMakingGirl.csb");

    // The flavour must be settled before anything below, since it names the layout file here and
    // the topping pictures later.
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
    // Changing the picture needs a Sprite. If the node is missing or of another type this is null,
    // and chooseTopping() leaves the picture out.
    toppingNode_ = dynamic_cast<Sprite*>(child(layoutNode_, "Applyitem4"));
    dropTarget_ = child(layoutNode_, "dummy0");
    decoGrid_ = child(layoutNode_, "DecoGrid");
    std::vector<Node*> buttons;
    // Buttons count from 0 and cells from 1: pass 0 finds "btn0" and cell "1", pass 3 "btn3" and
    // cell "4", and pass 4 only "btn4".
    for (int i = 0; i < kButtons; ++i) {
        buttons.push_back(child(layoutNode_, "btn" + std::to_string(i)));
        if (i < kCells) gridCells_[i] = child(decoGrid_, std::to_string(i + 1));
    }
    // The strip is only drawn here: a decoration carried over it stays in the finger.
    ChainRules rules;
    rules.stripSendsHome = false;
    buttons_.setup(this, std::move(buttons), kButtons - 1, dropTarget_, layoutTimeline_, "", std::move(rules));
    buttons_.takeHomes();
    player_.setup(this, {&buttons_});

    auto done = SceneReader::createNode("gameDone.csb");
    done->setPosition(480, 320);
    done->setAnchorPoint({0.5f, 0.5f});
    donePanel_ = done.get();
    // At 3 the panel lies above the layout at 1 and below the two emitters.
    addChild(done, 3);
    doneTimeline_ = heldTimeline(donePanel_, "gameDone.csb");
    donePanel_->setVisible(false);
    replyButton_ = child(donePanel_, "reply");
    doneHomeButton_ = child(donePanel_, "home1");
    // hits() ignores visibility, so hiding the panel is not enough: these flags keep its buttons
    // from answering until confirmTopping() shows it.
    replyEnabled_ = doneHomeEnabled_ = false;
}

// LoadButton() calls this after setupContent(). The camera starts hidden and first appears once a
// topping has been chosen.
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
    buttons_.hint(0);
    buttons_.activate(0);
}

// Replaces the base version, so home is tested here again. The camera needs the visibility test
// because hits() would also find it while hidden. The panel's two buttons leave at once, whereas
// the frame's home button waits half a second.
void GamePlaySceneCakeDecoration::frameButtons(Vec2 p) {
    if (hits(homeButton_, p)) onHome();
    if (cameraButton_ && cameraButton_->isVisible() && hits(cameraButton_, p)) takePhoto();
    if (doneHomeEnabled_ && hits(doneHomeButton_, p)) leave(routeFrom(SceneId::CakeDecoration, Exit::Home));
    if (replyEnabled_ && hits(replyButton_, p)) leave(routeFrom(SceneId::CakeDecoration, Exit::Again));
}

void GamePlaySceneCakeDecoration::onHome() { leaveAfterHalfSecond(routeFrom(SceneId::CakeDecoration, Exit::Home)); }

bool GamePlaySceneCakeDecoration::touchBeganContent(Vec2 p) {
    restartTrail(p);
    // Returning here keeps a touch that picked up a button from also choosing a cell or the tick
    // beneath it. The callback is for the last button, which opens the grid.
    if (buttons_.pickUp(p, [this] { openGrid(); })) return true;  // picked up: this touch drags it
    // The cells are tested in the grid's own space, wherever the grid's animation has put it.
    if (decoGrid_) {
        // The cells' boxes are in the coordinates of decoGrid_, so the point goes from layer to
        // world to grid.
        Vec2 inGrid = decoGrid_->convertToNodeSpace(convertToWorldSpace(p));
        for (int j = 0; j < kCells; ++j)
            if (hits(gridCells_[j], inGrid)) chooseTopping(j + 1);
    }
    if (tickEnabled_ && tickButton_ && tickButton_->isVisible() && hits(tickButton_, p)) confirmTopping();
    return true;
}

// The last button is tapped, never dragged: it brings the topping grid in.
void GamePlaySceneCakeDecoration::openGrid() {
    layoutTimeline_->stop();
    layoutTimeline_->play("itemEmpty4", false);
    show(buttons_.item(kButtons - 1), false);
    // Touches stay locked for the second in which the grid comes in, so no cell is chosen while it
    // moves.
    touchLocked_ = true;
    layoutTimeline_->play("GridCome", false);
    runSteps({{1, [this] { touchLocked_ = false; }}});
}

// The picture changes at once, while praise, tick and camera follow a second later. The lock lasts
// until then, so the tick cannot be tapped early. A later tap on another cell swaps the picture.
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
    // The panel is shown and its buttons enabled in the same step, 2 s after the tick, when
    // touches are unlocked again.
    runSteps({{2, [this] {
                   praise();
                   touchLocked_ = false;
                   playEffect("sounds/congratulation2.mp3", false);
                   show(donePanel_, true);
                   replyEnabled_ = doneHomeEnabled_ = true;
               }}});
    // runSteps() only schedules, so this runs at once and not after the 2 s. The tick stays
    // disabled until a topping is chosen again.
    tickEnabled_ = false;
}

void GamePlaySceneCakeDecoration::touchMovedContent(Vec2 p) {
    // The callback ignores the index it is given, because all the dragged decorations share one
    // reaction.
    buttons_.drag(p, [this](int) { player_.play(decorationReaction()); });
}

// Released off the cake: the decoration flies back to its place and is offered again.
void GamePlaySceneCakeDecoration::touchEndedContent(Vec2) { buttons_.release(); }

void GamePlaySceneCakeDecoration::takePhoto() {
    // Touches stay off until onScreenShot() turns them on again, so that handler has to undo each
    // change made here.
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
            // lock() gives null once the layer is destroyed, and otherwise keeps it alive during
            // the call. The downcast holds because self was made from an object of this class.
            if (auto layer = std::static_pointer_cast<GamePlaySceneCakeDecoration>(self.lock()))
                layer->onScreenShot(ok, path);
        },
        kPhotoFile);
}

void GamePlaySceneCakeDecoration::onScreenShot(bool, const std::string&) {
    enableSceneTouch();
    show(homeButton_, true);
    // The camera can be shown without a check, since a photo starts only from a visible camera
    // button.
    show(cameraButton_, true);
    showSoundBtn();
}

}  // namespace cake

#include "game/activities/CakeMaking.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneReader.h"
#include "engine/timeline/Timeline.h"
#include "game/activities/CakeSelection.h"
#include "game/activities/Shopping.h"
#include "game/common/Keys.h"

namespace cake {

using namespace stage;

namespace {

constexpr const char* kFlavourFiles[] = {"CakeMakingStrawbary.csb", "CakeMakingPaneApply.csb",
                                         "CakeMakingApple.csb", "CakeMakingCholcate.csb", "CakeMakingVanila.csb"};
constexpr const char* kGirlFile = "CakeMakingGirl.csb";
// Item 8 (the mixer) always returns here, wherever the flavour file stands it.
constexpr Vec2 kMixerHome{95.91f, 187.88f};
constexpr double kHomeTravel = 0.3;

std::string indexed(const char* word, int i) { return word + std::to_string(i); }

}  // namespace

GamePlaySceneCakeMaking::GamePlaySceneCakeMaking()
    : ActivityScene({"CakeMaking.csb", {210, 45}, Vec2(50, 45), {130, 45}, true, "particles/moveParticle.plist"}) {}

std::shared_ptr<Scene> GamePlaySceneCakeMaking::createScene() { return createSceneOf<GamePlaySceneCakeMaking>(); }

const char* GamePlaySceneCakeMaking::flavourFile(int selection) {
    return selection >= 1 && selection <= 5 ? kFlavourFiles[selection - 1] : nullptr;
}

void GamePlaySceneCakeMaking::setupContent() {
    girlNode_ = child(mainNode_, "Girl");
    girlBreathTimeline_ = heldTimeline(girlNode_, kGirlFile);
    girlMainTimeline_ = heldTimeline(girlNode_, kGirlFile);
    girlBreathTimeline_->play("Breathing", true);

    int selection = read(keys::CakeSelection);
    const char* file = flavourFile(selection);
    if (!file) {
        // Only a store edited from outside gets here; a playable cake beats an empty table.
        STAGE_LOGW("CakeMaking", "CakeSelection %d is not a flavour (1-5): making the first flavour", selection);
        file = kFlavourFiles[0];
    }
    auto flavour = SceneReader::createNode(file);
    flavour->setPosition(480, 320);
    flavour->setAnchorPoint({0.5f, 0.5f});
    flavourNode_ = flavour.get();
    addChild(flavour, 1);
    flavourTimeline_ = heldTimeline(flavourNode_, file);

    bowlDummy_ = child(flavourNode_, "dummybowal");
    for (int i = 0; i < kCakeItems; ++i) {
        items_[i] = child(flavourNode_, indexed("item", i));
        itemActive_[i] = false;
        itemDragging_[i] = false;
        itemHome_[i] = items_[i] ? items_[i]->position() : Vec2();
    }
    itemHome_[8] = kMixerHome;
    currentItem_ = 0;
    ovenState_ = 0;
}

void GamePlaySceneCakeMaking::introStep() {
    girlMainTimeline_->play("MainAni", true);
    hint(0);
    itemActive_[0] = true;
}

void GamePlaySceneCakeMaking::onHome() { leave(&GamePlaySceneCakeSelection::createScene); }

void GamePlaySceneCakeMaking::onNext() { goOn(&GamePlaySceneShopping::createScene); }

void GamePlaySceneCakeMaking::onExit() {
    ActivityScene::onExit();
    // The next button lets pending steps run through the fade; a loop one of them starts must not play on
    // in the next scene.
    if (loopingSound_) stopEffect(loopingSound_);
    loopingSound_ = 0;
}

bool GamePlaySceneCakeMaking::touchBeganContent(Vec2 p) {
    restartTrail(p);
    for (int i = 0; i < kCakeItems; ++i) {
        if (!itemActive_[i] || !hits(items_[i], p)) continue;
        playEffect("sounds/selection.mp3", false);
        if (i < kCakeOven) {
            flavourTimeline_->stop();
            flavourTimeline_->play(indexed("itemEmpty", i), false);
            currentItem_ = i;
            itemDragging_[i] = true;
            return true;
        }
        ovenTap();
        itemActive_[kCakeOven] = false;
    }
    return true;
}

void GamePlaySceneCakeMaking::touchMovedContent(Vec2 p) {
    int k = currentItem_;
    if (k < 0 || k >= kCakeIngredients || !itemDragging_[k]) return;
    Node* item = items_[k];
    if (item) item->setPosition(p);
    if (overlaps(item, topStrip_)) {
        sendHome();
    } else if (overlaps(item, bowlDummy_)) {
        itemActive_[k] = false;
        itemDragging_[k] = false;
        play(cakeIngredientReactions()[k]);
    }
}

void GamePlaySceneCakeMaking::touchEndedContent(Vec2) {
    if (inRange(currentItem_) && itemDragging_[currentItem_]) sendHome();
}

void GamePlaySceneCakeMaking::hint(int k) { flavourTimeline_->play(indexed("itemAni", k), true); }

void GamePlaySceneCakeMaking::advance() {
    int next = currentItem_ + 1;
    if (!inRange(next)) return;
    hint(next);
    itemActive_[next] = true;
}

void GamePlaySceneCakeMaking::sendHome() {
    touchLocked_ = true;
    itemDragging_[currentItem_] = false;
    if (Node* item = items_[currentItem_]) item->runAction(moveTo(kHomeTravel, itemHome_[currentItem_]));
    runSteps({{kHomeTravel, [this] {
                   touchLocked_ = false;
                   hint(currentItem_);
               }}});
}

void GamePlaySceneCakeMaking::ovenTap() {
    if (ovenState_ == 0) play(ovenDoorReaction());
    else if (ovenState_ == 1) play(ovenBakeReaction());
}

void GamePlaySceneCakeMaking::play(const CakeReaction& reaction) {
    for (const auto& a : reaction.now) perform(a);
    std::vector<TimedStep> steps;
    for (const auto& s : reaction.steps) {
        // The tables are static, so the steps outlive any sequence that refers to them.
        const CakeStep* step = &s;
        steps.push_back({s.wait, [this, step] {
                             for (const auto& a : step->actions) perform(a);
                         }});
    }
    runSteps(std::move(steps));
}

void GamePlaySceneCakeMaking::perform(const CakeAction& a) {
    switch (a.op) {
    case CakeOp::DropAnim:
        flavourTimeline_->play(indexed("itemDrop", currentItem_), false);
        break;
    case CakeOp::HideItem:
        if (items_[currentItem_]) items_[currentItem_]->setVisible(false);
        break;
    case CakeOp::Sound:
        playEffect(a.name, false);
        break;
    case CakeOp::LoopSound:
        loopingSound_ = playEffect(a.name, true);
        break;
    case CakeOp::StopSounds:
        stopAllEffect();
        loopingSound_ = 0;
        break;
    case CakeOp::Praise:
        praise();
        break;
    case CakeOp::Burst:
        burst();
        break;
    case CakeOp::Anim:
        flavourTimeline_->play(a.name, false);
        break;
    case CakeOp::LoopAnim:
        flavourTimeline_->play(a.name, true);
        break;
    case CakeOp::Advance:
        advance();
        break;
    case CakeOp::OvenOpened:
        ++ovenState_;
        break;
    case CakeOp::ActivateOven:
        itemActive_[kCakeOven] = true;
        break;
    case CakeOp::WobbleNext:
        if (nextButton_) shakeNodeEase(nextButton_, 15, 0, 1);
        break;
    }
}

}  // namespace cake

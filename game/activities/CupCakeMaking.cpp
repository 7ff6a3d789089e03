#include "game/activities/CupCakeMaking.h"

#include <string>

#include "engine/scene/Sprite.h"
#include "engine/timeline/Timeline.h"
#include "game/activities/CakeDecoration.h"

namespace cake {

using namespace stage;
using cupcake::Action;
using cupcake::Area;
using cupcake::Op;
using cupcake::Reaction;

namespace {
// Where the mixer returns when released, wherever the scene file stands it.
const Vec2 kMixerHome(113.84f, 86.87f);
constexpr int kMixer = 6;
}  // namespace

GamePlaySceneCupCakeMaking::GamePlaySceneCupCakeMaking()
    : ActivityScene({"CupcakejuiceMaking.csb", {40, 480}, Vec2(40, 320), {40, 400}, true,
                     "particles/moveParticle.plist"}) {}

std::shared_ptr<Scene> GamePlaySceneCupCakeMaking::createScene() {
    return createSceneOf<GamePlaySceneCupCakeMaking>();
}

void GamePlaySceneCupCakeMaking::setupContent() {
    girlNode_ = child(mainNode_, "Girl");
    girlBreathTimeline_ = heldTimeline(girlNode_, "CakeMakingGirl.csb");
    girlMainTimeline_ = heldTimeline(girlNode_, "CakeMakingGirl.csb");
    girlBreathTimeline_->play("Breathing", true);

    cupcakeArea_ = child(mainNode_, "CupCakeBg");
    cupcakeTimeline_ = heldTimeline(cupcakeArea_, "CupcakeMaking.csb");
    bowlDummy_ = child(cupcakeArea_, "dummybowal");
    for (int i = 0; i < cupcake::kItems; ++i) {
        items_[i] = child(cupcakeArea_, "item" + std::to_string(i));
        itemActive_[i] = false;
        itemDragging_[i] = false;
        itemHome_[i] = items_[i] ? items_[i]->position() : Vec2();
    }
    itemHome_[kMixer] = kMixerHome;
    currentItem_ = 0;
    ovenState_ = 0;

    juiceArea_ = child(mainNode_, "juiceBg");
    juiceTimeline_ = heldTimeline(juiceArea_, "CupJuiceMaking.csb");
    jugDummy_ = child(juiceArea_, "jugdummy");
    // The juice items' homes are taken when they have come in, at the end of the bake.
    for (int j = 0; j < cupcake::kJuiceItems; ++j) {
        juiceItems_[j] = child(juiceArea_, "item" + std::to_string(j));
        juiceActive_[j] = false;
        juiceDragging_[j] = false;
    }
    currentJuiceItem_ = 0;
}

void GamePlaySceneCupCakeMaking::introStep() {
    girlMainTimeline_->play("MainAni", true);
    hint(Area::Batter, 0);
    activate(Area::Batter, 0);
}

void GamePlaySceneCupCakeMaking::onHome() { leave(&GamePlaySceneCakeDecoration::createScene); }

void GamePlaySceneCupCakeMaking::onNext() { goOn(&GamePlaySceneCakeDecoration::createScene); }

// A Go on leaves the layer's sequences running through the fade; a looped sound that one of them starts
// after the fade began would otherwise outlive the scene.
void GamePlaySceneCupCakeMaking::onExit() {
    for (unsigned id : loopedEffects_) stopEffect(id);
    loopedEffects_.clear();
    ActivityScene::onExit();
}

bool GamePlaySceneCupCakeMaking::touchBeganContent(Vec2 p) {
    restartTrail(p);
    for (int i = 0; i < cupcake::kItems; ++i) {
        if (!itemActive_[i] || !hits(items_[i], p)) continue;
        playEffect("sounds/selection.mp3", false);
        cupcakeTimeline_->stop();
        if (i < cupcake::kOven) {
            cupcakeTimeline_->play("itemEmpty" + std::to_string(i), false);
            currentItem_ = i;
            itemDragging_[i] = true;
            return true;
        }
        tapOven();
        itemActive_[cupcake::kOven] = false;
    }
    for (int j = 0; j < cupcake::kJuiceItems; ++j) {
        if (!juiceActive_[j] || !hits(juiceItems_[j], p)) continue;
        playEffect("sounds/selection.mp3", false);
        juiceTimeline_->stop();
        if (j < cupcake::kMachine) {
            juiceTimeline_->play("juiceitemEmpty" + std::to_string(j), false);
            currentJuiceItem_ = j;
            juiceDragging_[j] = true;
            return true;
        }
        play(cupcake::machineReaction());
        juiceActive_[cupcake::kMachine] = false;
    }
    return true;
}

void GamePlaySceneCupCakeMaking::tapOven() {
    if (ovenState_ == 0) play(cupcake::ovenDoorReaction());
    else if (ovenState_ == 1) play(cupcake::ovenBakeReaction());
}

// The dragged item follows the finger; touching the top strip sends it home, touching the target drops it
// (the strip first, so an item touching both goes home).
void GamePlaySceneCupCakeMaking::touchMovedContent(Vec2 p) {
    for (int k = 0; k < cupcake::kBatterItems; ++k) {
        if (!itemDragging_[k]) continue;
        Node* node = items_[currentItem_];
        if (node) node->setPosition(p);
        if (overlaps(node, topStrip_)) {
            sendHome(Area::Batter);
        } else if (overlaps(node, bowlDummy_)) {
            itemActive_[currentItem_] = false;
            itemDragging_[currentItem_] = false;
            play(cupcake::batterReactions()[k]);
        }
    }
    for (int j = 0; j < cupcake::kJuiceDrops; ++j) {
        if (!juiceDragging_[j]) continue;
        Node* node = juiceItems_[currentJuiceItem_];
        if (node) node->setPosition(p);
        if (overlaps(node, topStrip_)) {
            sendHome(Area::Juice);
        } else if (overlaps(node, jugDummy_)) {
            juiceActive_[currentJuiceItem_] = false;
            juiceDragging_[currentJuiceItem_] = false;
            play(cupcake::juiceReactions()[j]);
        }
    }
}

void GamePlaySceneCupCakeMaking::touchEndedContent(Vec2) {
    if (itemDragging_[currentItem_]) sendHome(Area::Batter);
    if (juiceDragging_[currentJuiceItem_]) sendHome(Area::Juice);
}

void GamePlaySceneCupCakeMaking::play(const Reaction& r) {
    for (const Action& a : r.now) perform(a);
    if (r.steps.empty()) return;
    std::vector<TimedStep> steps;
    steps.reserve(r.steps.size());
    // The tables are static, so the steps may refer to them for as long as the sequence runs.
    for (const cupcake::Step& s : r.steps)
        steps.push_back({s.wait, [this, &s] {
                             for (const Action& a : s.actions) perform(a);
                         }});
    runSteps(std::move(steps));
}

void GamePlaySceneCupCakeMaking::perform(const Action& a) {
    switch (a.op) {
        case Op::Sound: playEffect(a.name, false); break;
        case Op::LoopSound: loopedEffects_.push_back(playEffect(a.name, true)); break;
        case Op::StopSounds:
            stopAllEffect();
            loopedEffects_.clear();
            break;
        case Op::Praise: praise(); break;
        case Op::Burst: burst(); break;
        case Op::Anim: timelineOf(a.area)->play(a.name, false); break;
        case Op::LoopAnim: timelineOf(a.area)->play(a.name, true); break;
        case Op::Hint: hint(a.area, a.index); break;
        case Op::Activate: activate(a.area, a.index); break;
        case Op::Advance: advance(a.area); break;
        case Op::OvenOpened: ++ovenState_; break;
        case Op::TakeJuiceHomes:
            for (int j = 0; j < cupcake::kJuiceItems; ++j)
                juiceHome_[j] = juiceItems_[j] ? juiceItems_[j]->position() : Vec2();
            break;
        case Op::Unlock: touchLocked_ = false; break;
        case Op::WobbleNext: shakeNodeEase(nextButton_, 15, 0, 1); break;
    }
}

Timeline* GamePlaySceneCupCakeMaking::timelineOf(Area area) const {
    return area == Area::Batter ? cupcakeTimeline_ : juiceTimeline_;
}

void GamePlaySceneCupCakeMaking::hint(Area area, int index) {
    if (area == Area::Batter) cupcakeTimeline_->play("itemAni" + std::to_string(index), true);
    else juiceTimeline_->play("juiceitemAni" + std::to_string(index), true);
}

void GamePlaySceneCupCakeMaking::activate(Area area, int index) {
    if (area == Area::Batter && batter(index)) itemActive_[index] = true;
    if (area == Area::Juice && juice(index)) juiceActive_[index] = true;
}

void GamePlaySceneCupCakeMaking::advance(Area area) {
    int next = (area == Area::Batter ? currentItem_ : currentJuiceItem_) + 1;
    hint(area, next);
    activate(area, next);
}

// The item glides back in 0.3 s; touches wait for it, then its hint plays again.
void GamePlaySceneCupCakeMaking::sendHome(Area area) {
    touchLocked_ = true;
    const bool isBatter = area == Area::Batter;
    const int current = isBatter ? currentItem_ : currentJuiceItem_;
    if (isBatter) itemDragging_[current] = false;
    else juiceDragging_[current] = false;
    Node* node = isBatter ? items_[current] : juiceItems_[current];
    if (node) node->runAction(moveTo(0.3, isBatter ? itemHome_[current] : juiceHome_[current]));
    runSteps({{0.3, [this, area] {
                   touchLocked_ = false;
                   hint(area, area == Area::Batter ? currentItem_ : currentJuiceItem_);
               }}});
}

}  // namespace cake

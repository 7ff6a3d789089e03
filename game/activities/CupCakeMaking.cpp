/*
 * Runs two item chains in turn, batter with the oven and then juice with its machine, both played
 * by one ReactionPlayer. introStep wakes only batter item 0; each drop reaction wakes the next
 * item, and the oven's bake reaction takes the juice homes and wakes juice item 0. Moves and
 * releases go to both chains, and a chain with nothing carried ignores them.
 */
#include "game/activities/CupCakeMaking.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/timeline/Timeline.h"
#include "game/activities/CupCakeMakingSteps.h"
#include "game/screens/NextScene.h"

namespace cake {

using namespace stage;

namespace {
// Where the mixer returns when released, wherever the scene file stands it.
const Vec2 kMixerHome(113.84f, 86.87f);
constexpr int kMixer = 6;
}  // namespace

GamePlaySceneCupCakeMaking::GamePlaySceneCupCakeMaking()
    : ActivityScene(
          {"CupcakejuiceMaking.csb", {40, 480}, Vec2(40, 320), {40, 400}, true, "particles/moveParticle.plist"}) {}

std::shared_ptr<Scene> GamePlaySceneCupCakeMaking::createScene() {
    return createSceneOf<GamePlaySceneCupCakeMaking>();
}

void GamePlaySceneCupCakeMaking::setupContent() {
    setUpGirl("CakeMakingGirl.csb");

    cupcakeArea_ = child(mainNode_, "CupCakeBg");
    cupcakeTimeline_ = heldTimeline(cupcakeArea_, "CupcakeMaking.csb");
    Node* bowl = child(cupcakeArea_, "dummybowal");
    std::vector<Node*> items;
    items.reserve(cupcake::kItems);
    for (int i = 0; i < cupcake::kItems; ++i) items.push_back(child(cupcakeArea_, "item" + std::to_string(i)));
    batter_.setup(this, std::move(items), cupcake::kBatterItems, bowl, cupcakeTimeline_, "");
    batter_.takeHomes();
    batter_.setHome(kMixer, kMixerHome);

    juiceArea_ = child(mainNode_, "juiceBg");
    juiceTimeline_ = heldTimeline(juiceArea_, "CupJuiceMaking.csb");
    Node* jug = child(juiceArea_, "jugdummy");
    // The juice items' homes are taken when they have come in, at the end of the bake.
    std::vector<Node*> juiceItems;
    juiceItems.reserve(cupcake::kJuiceItems);
    for (int j = 0; j < cupcake::kJuiceItems; ++j)
        juiceItems.push_back(child(juiceArea_, "item" + std::to_string(j)));
    // Both areas name their nodes item0, item1 and so on, so the lookups go through the area node.
    // The prefix keeps the animations apart: juice item 0 hints with juiceitemAni0, batter item 0
    // with itemAni0.
    juice_.setup(this, std::move(juiceItems), cupcake::kJuiceDrops, jug, juiceTimeline_, "juice");
    // The order must match Area, Batter 0 and Juice 1, because the reactions name their chain by
    // that number.
    player_.setup(this, {&batter_, &juice_});
}

void GamePlaySceneCupCakeMaking::introStep() {
    girlMainTimeline_->play("MainAni", true);
    batter_.hint(0);
    batter_.activate(0);
}

void GamePlaySceneCupCakeMaking::onHome() { leave(routeFrom(SceneId::CupCakeMaking, Exit::Home)); }

void GamePlaySceneCupCakeMaking::onNext() { goOn(routeFrom(SceneId::CupCakeMaking, Exit::Next)); }

bool GamePlaySceneCupCakeMaking::touchBeganContent(Vec2 p) {
    restartTrail(p);
    if (batter_.pickUp(p, [this] {
            // The looping hint is stopped first: tapOven starts DoorOpen or OvenRun on this same
            // timeline at once, and a later stop would halt it.
            cupcakeTimeline_->stop();
            player_.tapOven(cupcake::ovenDoorReaction(), cupcake::ovenBakeReaction());
        }))
        return true;
    juice_.pickUp(p, [this] {
        juiceTimeline_->stop();
        // Nothing in this reaction activates the machine again, so it answers a single tap.
        player_.play(cupcake::machineReaction());
    });
    return true;
}

void GamePlaySceneCupCakeMaking::touchMovedContent(Vec2 p) {
    batter_.drag(p, [this](int k) { player_.play(cupcake::batterReactions()[k]); });
    juice_.drag(p, [this](int j) { player_.play(cupcake::juiceReactions()[j]); });
}

void GamePlaySceneCupCakeMaking::touchEndedContent(Vec2) {
    batter_.release();
    juice_.release();
}

}  // namespace cake

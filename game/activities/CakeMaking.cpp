/*
 * Loads the table for the stored cake flavour and turns touches into moves on one ItemChain.
 * setupContent gives the chain the flavour file's ten items, and introStep makes item 0 answer.
 * From there each drop plays that item's reaction, whose last step advances the chain, so the
 * items answer in order until the oven is reached and tapped twice.
 */
#include "game/activities/CakeMaking.h"

#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/timeline/SceneReader.h"
#include "engine/timeline/Timeline.h"
#include "game/activities/CakeMakingSteps.h"
#include "game/common/Keys.h"
#include "game/screens/NextScene.h"

namespace cake {

using namespace stage;

namespace {

constexpr const char* kFlavourFiles[] = {"CakeMakingStrawbary.csb", "CakeMakingPaneApply.csb", "CakeMakingApple.csb",
                                         "CakeMakingCholcate.csb", "CakeMakingVanila.csb"};
constexpr const char* kGirlFile = "CakeMakingGirl.csb";
// Item 8 (the mixer) always returns here, wherever the flavour file stands it.
constexpr Vec2 kMixerHome{95.91f, 187.88f};

std::string indexed(const char* word, int i) { return word + std::to_string(i); }

}  // namespace

GamePlaySceneCakeMaking::GamePlaySceneCakeMaking()
    : ActivityScene({"CakeMaking.csb", {210, 45}, Vec2(50, 45), {130, 45}, true, "particles/moveParticle.plist"}) {}

std::shared_ptr<Scene> GamePlaySceneCakeMaking::createScene() { return createSceneOf<GamePlaySceneCakeMaking>(); }

// Selections count from 1, the array from 0: 1 gives index 0 and 5 gives index 4, while 0 or 6
// gives null, so a caller has to check before loading.
const char* GamePlaySceneCakeMaking::flavourFile(int selection) {
    return selection >= 1 && selection <= 5 ? kFlavourFiles[selection - 1] : nullptr;
}

void GamePlaySceneCakeMaking::setupContent() {
    setUpGirl(kGirlFile);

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

    Node* bowl = child(flavourNode_, "dummybowal");
    std::vector<Node*> items;
    items.reserve(kCakeItems);
    for (int i = 0; i < kCakeItems; ++i) items.push_back(child(flavourNode_, indexed("item", i)));
    items_.setup(this, std::move(items), kCakeIngredients, bowl, flavourTimeline_, "");
    items_.takeHomes();
    // Has to follow takeHomes, which overwrites every home with the item's present position.
    items_.setHome(8, kMixerHome);
    player_.setup(this, {&items_});
}

void GamePlaySceneCakeMaking::introStep() {
    girlMainTimeline_->play("MainAni", true);
    items_.hint(0);
    items_.activate(0);
}

void GamePlaySceneCakeMaking::onHome() { leave(routeFrom(SceneId::CakeMaking, Exit::Home)); }

void GamePlaySceneCakeMaking::onNext() { goOn(routeFrom(SceneId::CakeMaking, Exit::Next)); }

bool GamePlaySceneCakeMaking::touchBeganContent(Vec2 p) {
    restartTrail(p);
    // The oven is item 9, past the nine draggable ones, so a touch on it runs this callback. The
    // door reaction activates it again after two waits of 2 s, and the second tap then bakes.
    items_.pickUp(p, [this] { player_.tapOven(ovenDoorReaction(), ovenBakeReaction()); });
    return true;
}

void GamePlaySceneCakeMaking::touchMovedContent(Vec2 p) {
    // drag only drops draggable items, so k stays within 0-8 and fits the table of nine.
    items_.drag(p, [this](int k) { player_.play(cakeIngredientReactions()[k]); });
}

void GamePlaySceneCakeMaking::touchEndedContent(Vec2) { items_.release(); }

}  // namespace cake

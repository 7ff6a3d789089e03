#include "game/activities/CakeSelection.h"

#include "engine/core/Engine.h"
#include "engine/events/EventDispatcher.h"
#include "engine/timeline/Timeline.h"
#include "game/common/Keys.h"
#include "game/screens/NextScene.h"

namespace cake {

using namespace stage;

GamePlaySceneCakeSelection::GamePlaySceneCakeSelection()
    : ActivityScene({"selectioncake.csb", {40, 450}, std::nullopt, {120, 450}, false, "particles/tinyExp.plist"}) {}

std::shared_ptr<Scene> GamePlaySceneCakeSelection::createScene() {
    return createSceneOf<GamePlaySceneCakeSelection>();
}

void GamePlaySceneCakeSelection::setupContent() {
    for (int i = 0; i < kFlavours; ++i) {
        flavourButtons_[i] = child(mainNode_, "cake" + std::to_string(i));
        flavourTicks_[i] = child(flavourButtons_[i], "tick");
        flavourEnabled_[i] = false;
    }
}

// The main menu's play button leaves "callFromMain" set; any other way in counts as a return from the
// activities, which the host's advertising wants to know.
void GamePlaySceneCakeSelection::enterExtras() {
    if (read(keys::callFromMain)) write(keys::callFromMain, false);
    else write(keys::isUnityAdCalled, true);
}

void GamePlaySceneCakeSelection::introStep() {
    mainTimeline_->play("CakeButtonAni", true);
    flavourEnabled_.fill(true);
}

void GamePlaySceneCakeSelection::onHome() { leave(routeFrom(SceneId::CakeSelection, Exit::Home)); }

bool GamePlaySceneCakeSelection::touchBeganContent(Vec2 p) {
    // No break: every cake under the finger is chosen, the last one's number stays stored.
    for (int i = 0; i < kFlavours; ++i)
        if (flavourEnabled_[i] && hits(flavourButtons_[i], p)) chooseFlavour(i);
    restartTrail(p);
    return true;
}

void GamePlaySceneCakeSelection::chooseFlavour(int i) {
    stopAllEffect();
    disableSceneTouch();
    playEffect("sounds/selection.mp3", false);
    if (flavourTicks_[i]) flavourTicks_[i]->setVisible(true);
    mainTimeline_->play("Empty", false);
    write(keys::CakeSelection, i + 1);
    // Not a Leave: the layer's actions keep running, so a second choice during the wait keeps its own.
    runSteps({{1.0, [this] {
                   Engine::get().events().removeAllEventListeners();
                   runWithInterScene(nextScene(SceneId::CakeSelection, Exit::Forward));
               }}});
}

// Lifting the finger cuts a selection sound short.
void GamePlaySceneCakeSelection::touchEndedContent(Vec2) { stopAllEffect(); }

}  // namespace cake

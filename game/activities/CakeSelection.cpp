#include "game/activities/CakeSelection.h"

#include "game/activities/CakeSelection.h"
#include "game/activities/ActivityBoard.h"
#include "game/activities/Shopping.h"
#include "game/activities/CakeMaking.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/CakeDecoration.h"
#include "game/screens/NextScene.h"

namespace cake {

GamePlaySceneCakeSelection::GamePlaySceneCakeSelection() : ActivityScene({"selectioncake.csb", {40, 450}, std::nullopt, {120, 450}, false, "particles/tinyExp.plist"}) {}

std::shared_ptr<stage::Scene> GamePlaySceneCakeSelection::createScene() { return createSceneOf<GamePlaySceneCakeSelection>(); }

void GamePlaySceneCakeSelection::onHome() { leave(mainMenuScene); }

}  // namespace cake

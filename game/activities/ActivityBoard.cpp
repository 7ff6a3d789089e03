#include "game/activities/ActivityBoard.h"

#include "game/activities/CakeSelection.h"
#include "game/activities/ActivityBoard.h"
#include "game/activities/Shopping.h"
#include "game/activities/CakeMaking.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/CakeDecoration.h"
#include "game/screens/NextScene.h"

namespace cake {

GamePlayScenceSelection::GamePlayScenceSelection() : ActivityScene({"selection.csb", {40, 40}, std::nullopt, {130, 40}, false, "particles/tinyExp.plist"}) {}

std::shared_ptr<stage::Scene> GamePlayScenceSelection::createScene() { return createSceneOf<GamePlayScenceSelection>(); }

void GamePlayScenceSelection::onHome() { leave(mainMenuScene); }

}  // namespace cake

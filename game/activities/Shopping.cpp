#include "game/activities/Shopping.h"

#include "game/activities/CakeSelection.h"
#include "game/activities/ActivityBoard.h"
#include "game/activities/Shopping.h"
#include "game/activities/CakeMaking.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/CakeDecoration.h"
#include "game/screens/NextScene.h"

namespace cake {

GamePlaySceneShopping::GamePlaySceneShopping() : ActivityScene({"Shopping.csb", {760, 40}, stage::Vec2(920, 40), {840, 40}, true, "particles/tinyExp.plist"}) {}

std::shared_ptr<stage::Scene> GamePlaySceneShopping::createScene() { return createSceneOf<GamePlaySceneShopping>(); }

void GamePlaySceneShopping::onHome() { leaveAfterHalfSecond(&GamePlaySceneCakeSelection::createScene); }

void GamePlaySceneShopping::onNext() { goOn(&GamePlaySceneCupCakeMaking::createScene); }

}  // namespace cake

#include "game/activities/CakeMaking.h"

#include "game/activities/CakeSelection.h"
#include "game/activities/ActivityBoard.h"
#include "game/activities/Shopping.h"
#include "game/activities/CakeMaking.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/CakeDecoration.h"
#include "game/screens/NextScene.h"

namespace cake {

GamePlaySceneCakeMaking::GamePlaySceneCakeMaking() : ActivityScene({"CakeMaking.csb", {210, 45}, stage::Vec2(50, 45), {130, 45}, true, "particles/moveParticle.plist"}) {}

std::shared_ptr<stage::Scene> GamePlaySceneCakeMaking::createScene() { return createSceneOf<GamePlaySceneCakeMaking>(); }

void GamePlaySceneCakeMaking::onHome() { leave(&GamePlaySceneCakeSelection::createScene); }

void GamePlaySceneCakeMaking::onNext() { goOn(&GamePlaySceneShopping::createScene); }

}  // namespace cake

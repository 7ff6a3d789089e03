#include "game/activities/CupCakeMaking.h"

#include "game/activities/CakeSelection.h"
#include "game/activities/ActivityBoard.h"
#include "game/activities/Shopping.h"
#include "game/activities/CakeMaking.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/CakeDecoration.h"
#include "game/screens/NextScene.h"

namespace cake {

GamePlaySceneCupCakeMaking::GamePlaySceneCupCakeMaking() : ActivityScene({"CupcakejuiceMaking.csb", {40, 480}, stage::Vec2(40, 320), {40, 400}, true, "particles/moveParticle.plist"}) {}

std::shared_ptr<stage::Scene> GamePlaySceneCupCakeMaking::createScene() { return createSceneOf<GamePlaySceneCupCakeMaking>(); }

void GamePlaySceneCupCakeMaking::onHome() { leave(&GamePlaySceneCakeDecoration::createScene); }

void GamePlaySceneCupCakeMaking::onNext() { goOn(&GamePlaySceneCakeDecoration::createScene); }

}  // namespace cake

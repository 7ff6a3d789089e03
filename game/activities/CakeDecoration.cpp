#include "game/activities/CakeDecoration.h"

#include "game/activities/CakeSelection.h"
#include "game/activities/ActivityBoard.h"
#include "game/activities/Shopping.h"
#include "game/activities/CakeMaking.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/CakeDecoration.h"
#include "game/screens/NextScene.h"

namespace cake {

GamePlaySceneCakeDecoration::GamePlaySceneCakeDecoration() : ActivityScene({"CakeDecoration.csb", {565, 40}, std::nullopt, {665, 40}, true, "particles/moveParticle.plist"}) {}

std::shared_ptr<stage::Scene> GamePlaySceneCakeDecoration::createScene() { return createSceneOf<GamePlaySceneCakeDecoration>(); }

void GamePlaySceneCakeDecoration::onHome() { leaveAfterHalfSecond(&GamePlaySceneCakeSelection::createScene); }

}  // namespace cake

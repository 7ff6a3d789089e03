#include "game/screens/NextScene.h"

#include "game/activities/CakeSelection.h"
#include "game/screens/MainMenu.h"

namespace cake {

std::shared_ptr<stage::Scene> mainMenuScene() { return MainMenu::createScene(); }

std::shared_ptr<stage::Scene> cakeSelectionScene() { return GamePlaySceneCakeSelection::createScene(); }

}  // namespace cake

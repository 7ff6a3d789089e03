#include "game/screens/NextScene.h"

namespace cake {

// The main menu is not in the game yet: the loading screen hands over to an empty scene.
std::shared_ptr<stage::Scene> mainMenuScene() { return stage::Scene::createWithPhysics(); }

}  // namespace cake

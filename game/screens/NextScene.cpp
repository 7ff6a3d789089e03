/*
 * Decides which scene follows when a screen is left. A fixed table pairs a screen and an exit with
 * the function that creates the next scene; routeFrom only looks the pair up, while nextScene also
 * runs the function found. A new way out therefore needs just a new row, and a pair without one
 * gives null and an error in the log.
 */
#include "game/screens/NextScene.h"

#include "engine/base/Log.h"
#include "game/activities/ActivityBoard.h"
#include "game/activities/CakeDecoration.h"
#include "game/activities/CakeMaking.h"
#include "game/activities/CakeSelection.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/Shopping.h"
#include "game/screens/MainMenu.h"

namespace cake {

namespace {

// Holds the address of a static createScene, so the table builds no scene until a route is taken.
struct Route {
    SceneId from;
    Exit exit;
    SceneMaker to;
};

// The scene graph. Home leads back to the flavour selection from the activities (the cupcake scene's to
// the decoration), to the main menu from the selection and the board; next chains cake making, shopping,
// cupcake and juice making, decoration.
constexpr Route kRoutes[] = {
    {SceneId::Splash, Exit::Forward, &MainMenu::createScene},
    {SceneId::MainMenu, Exit::Forward, &GamePlaySceneCakeSelection::createScene},
    {SceneId::LevelUp, Exit::Home, &MainMenu::createScene},
    {SceneId::CakeSelection, Exit::Forward, &GamePlayScenceSelection::createScene},
    {SceneId::CakeSelection, Exit::Home, &MainMenu::createScene},
    {SceneId::ActivityBoard, Exit::Home, &MainMenu::createScene},
    {SceneId::ActivityBoard, Exit::Board1, &GamePlaySceneCakeMaking::createScene},
    {SceneId::ActivityBoard, Exit::Board2, &GamePlaySceneShopping::createScene},
    {SceneId::ActivityBoard, Exit::Board3, &GamePlaySceneCupCakeMaking::createScene},
    {SceneId::ActivityBoard, Exit::Board4, &GamePlaySceneCakeDecoration::createScene},
    {SceneId::CakeMaking, Exit::Home, &GamePlaySceneCakeSelection::createScene},
    {SceneId::CakeMaking, Exit::Next, &GamePlaySceneShopping::createScene},
    {SceneId::Shopping, Exit::Home, &GamePlaySceneCakeSelection::createScene},
    {SceneId::Shopping, Exit::Next, &GamePlaySceneCupCakeMaking::createScene},
    {SceneId::CupCakeMaking, Exit::Home, &GamePlaySceneCakeDecoration::createScene},
    {SceneId::CupCakeMaking, Exit::Next, &GamePlaySceneCakeDecoration::createScene},
    {SceneId::CakeDecoration, Exit::Home, &GamePlaySceneCakeSelection::createScene},
    {SceneId::CakeDecoration, Exit::Again, &GamePlaySceneCakeDecoration::createScene},
};

}  // namespace

// Scans from the top and the first match wins, so a second row for the same pair would have no
// effect. CakeMaking with Next gives the shopping scene; MainMenu with Home has no row and ends in
// the error below.
SceneMaker routeFrom(SceneId from, Exit exit) {
    for (const Route& r : kRoutes)
        if (r.from == from && r.exit == exit) return r.to;
    STAGE_LOGE("Routes", "no way out of scene %d by exit %d", static_cast<int>(from), static_cast<int>(exit));
    return nullptr;
}

// The scene is built during this call, including whatever its set-up does, such as registering
// listeners or starting music. Callers that clear all listeners must do so beforehand.
std::shared_ptr<stage::Scene> nextScene(SceneId from, Exit exit) {
    SceneMaker make = routeFrom(from, exit);
    return make ? make() : nullptr;
}

}  // namespace cake

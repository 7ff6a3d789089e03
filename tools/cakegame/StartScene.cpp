/*
 * Jumps straight into a scene by name, and rebuilds the running scene after its files have
 * changed. Both work from one table, which ties a typed name to a function that builds the scene
 * and, for most entries, to a test that recognises its layer. Starting looks the table up by name,
 * reloading by the layers found in the running scene, and both end in the same replacement step.
 * The director needs to be up already, so the launch comes first.
 */
#include "tools/cakegame/StartScene.h"

#include <functional>
#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/events/EventDispatcher.h"
#include "engine/core/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/timeline/SceneReader.h"
#include "game/activities/ActivityBoard.h"
#include "game/activities/CakeDecoration.h"
#include "game/activities/CakeMaking.h"
#include "game/activities/CakeSelection.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/Shopping.h"
#include "game/common/Keys.h"
#include "game/screens/LevelUp.h"
#include "game/screens/MainMenu.h"
#include "game/screens/Splash.h"
#include "game/screens/TavloPolicy.h"

namespace cakegame {

namespace {

using SceneRef = std::shared_ptr<stage::Scene>;

// The main menu's layer, for the panels that lie over it.
stage::Layer* menuLayer(const SceneRef& scene) {
    // Only direct children are searched. The pointer stays owned by the scene, so it must not
    // outlive it.
    for (const auto& child : scene->children())
        if (auto* layer = dynamic_cast<cake::MainMenu*>(child.get())) return layer;
    return nullptr;
}

// A null result, here when the panel cannot be created, makes replaceNow report that the scene
// could not be built.
SceneRef privacyOverMenu() {
    SceneRef scene = cake::MainMenu::createScene();
    auto panel = cake::TavloPolicy::createTavloPolicy(nullptr, menuLayer(scene));
    if (!panel) return nullptr;
    panel->showpolicyBg();
    scene->addChild(panel, 40);
    return scene;
}

SceneRef levelUpOverMenu() {
    SceneRef scene = cake::MainMenu::createScene();
    auto popup = cake::LevelUp::createLevelUp(nullptr, menuLayer(scene), 1);
    if (!popup) return nullptr;
    popup->showLevel();
    scene->addChild(popup, 40);
    return scene;
}

// One row of the table below. An empty isOne marks a start that reloadScene cannot recognise by
// itself.
struct Start {
    const char* name;
    bool flavoured;  // reads the chosen flavour ("CakeSelection", 1 to 5)
    std::function<SceneRef()> make;
    std::function<bool(const stage::Node*)> isOne;  // whether a scene's layer is of this kind
};

// Also true for a class derived from T, and false for a null layer.
template <class T>
bool is(const stage::Node* layer) {
    return dynamic_cast<const T*>(layer) != nullptr;
}

// Names must be unique, since parse takes the first match, and they must agree with the list in
// startSceneHelp. The two panels have no test of their own: with one of them open, a reload
// matches the menu layer beneath and brings back the plain menu.
const Start kStarts[] = {
    {"loading", false, cake::Splash::createScene, is<cake::Splash>},
    {"menu", false, cake::MainMenu::createScene, is<cake::MainMenu>},
    {"flavours", false, cake::GamePlaySceneCakeSelection::createScene, is<cake::GamePlaySceneCakeSelection>},
    {"board", false, cake::GamePlayScenceSelection::createScene, is<cake::GamePlayScenceSelection>},
    {"shopping", false, cake::GamePlaySceneShopping::createScene, is<cake::GamePlaySceneShopping>},
    {"cake", true, cake::GamePlaySceneCakeMaking::createScene, is<cake::GamePlaySceneCakeMaking>},
    {"cupcake", false, cake::GamePlaySceneCupCakeMaking::createScene, is<cake::GamePlaySceneCupCakeMaking>},
    {"decoration", true, cake::GamePlaySceneCakeDecoration::createScene, is<cake::GamePlaySceneCakeDecoration>},
    {"privacy", false, privacyOverMenu, nullptr},
    {"levelup", false, levelUpOverMenu, nullptr},
};

// Splits "cake:3" into the name "cake" and the flavour 3. Flavour stays 0 when no colon is given,
// which tells startScene that none was asked for. A colon with nothing after it is an error, as is
// a flavour on a scene that takes none. Exactly one digit is accepted, so "cake:03" is refused.
const Start* parse(const std::string& text, int& flavour, std::string& error) {
    auto colon = text.find(':');
    std::string name = text.substr(0, colon);
    flavour = 0;
    for (const Start& s : kStarts) {
        if (name != s.name) continue;
        if (colon == std::string::npos) return &s;
        std::string f = text.substr(colon + 1);
        if (!s.flavoured) {
            error = "--start " + name + " takes no flavour";
            return nullptr;
        }
        if (f.size() != 1 || f[0] < '1' || f[0] > '0' + cake::GamePlaySceneCakeSelection::kFlavours) {
            error = "bad flavour '" + f + "' in --start ";
            error += text + " (expected 1 to 5)";
            return nullptr;
        }
        flavour = f[0] - '0';
        return &s;
    }
    error = "unknown --start scene '" + name + "' (see 'cakegame --help')";
    return nullptr;
}

// Builds `make`'s scene and puts it in place of the running one at once.
bool replaceNow(const Start& s, const std::string& name, std::string& error) {
    // A scene change as the game makes one: the old scene's input goes before the new scene registers its own.
    stage::Engine::get().events().removeAllEventListeners();
    SceneRef scene = s.make();
    if (!scene) {
        error = name + ": the scene could not be built";
        return false;
    }
    stage::Engine::get().director().replaceScene(scene, 0);
    return true;
}

}  // namespace

// Typed by hand, so a new row in kStarts or another number of flavours must be entered here too.
const char* startSceneHelp() {
    return "  --start SCENE        (play, run) after the launch, straight into a scene: loading, menu, flavours,\n"
           "                       board, shopping, cake[:FLAVOUR], cupcake, decoration[:FLAVOUR] (FLAVOUR 1 to\n"
           "                       5), or privacy / levelup (the privacy panel, the level-up popup over the menu)\n";
}

// Reads only the table and changes nothing, so a name can be checked before the game is launched.
// The parsed flavour is dropped.
bool checkStartScene(const std::string& name, std::string& error) {
    int flavour = 0;
    return parse(name, flavour, error) != nullptr;
}

// The flavour is stored before the scene is built, because the scene reads it from there. With 4
// stored, "decoration:2" stores 2, and plain "decoration" keeps 4. With 0 stored, plain
// "decoration" stores 1.
bool startScene(const std::string& name, std::string& error) {
    int flavour = 0;
    const Start* s = parse(name, flavour, error);
    if (!s) return false;
    // As the flavour selection would have left it; without one, the stored flavour, or else the first.
    if (s->flavoured && (flavour || cake::read(cake::keys::CakeSelection) == 0))
        cake::write(cake::keys::CakeSelection, flavour ? flavour : 1);
    return replaceNow(*s, "--start " + name, error);
}

bool reloadScene(std::string& error) {
    stage::Scene* running = stage::Engine::get().director().runningScene();
    if (!running) {
        error = "no scene is running";
        return false;
    }
    // No flavour is written here, so a flavoured scene comes back with the stored one.
    for (const Start& s : kStarts) {
        for (const auto& child : running->children()) {
            if (!s.isOne || !s.isOne(child.get())) continue;
            // Everything read from the pack is read again: the pack itself is opened anew (a rebuilt archive
            // is indexed again), cached pictures and scene files go first.
            stage::Engine::get().files().reloadAssets();
            // Both caches must be empty before replaceNow builds the scene, or it would show the
            // old pictures and layouts.
            stage::Engine::get().textures().removeAllTextures();
            stage::SceneReader::clearCache();
            // Returning at once matters: the replacement may free the scene whose children this
            // loop is walking.
            return replaceNow(s, std::string("reload of ") + s.name, error);
        }
    }
    error = "the running scene is not one that can be built again";
    return false;
}

}  // namespace cakegame

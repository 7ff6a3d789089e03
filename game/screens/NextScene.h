// The routes between scenes: the one place that knows which scene follows which. A scene names itself and
// the way it is left by, and gets the scene that follows; no scene includes another scene's header.
#pragma once

#include <memory>

#include "engine/scene/Scene.h"

namespace cake {

enum class SceneId {
    Splash,
    MainMenu,
    LevelUp,
    CakeSelection,  // the flavour selection
    ActivityBoard,
    CakeMaking,
    Shopping,
    CupCakeMaking,
    CakeDecoration,
};

// The ways out of a scene.
enum class Exit {
    Forward,  // the scene's own way on: the loading screen's end, play, a flavour chosen
    Home,     // a home button
    Next,     // the next button of an activity
    Again,    // decorate again
    Board1,   // the activity board's boards, in the order of their names "Board1" ... "Board4"
    Board2,
    Board3,
    Board4,
};

using SceneMaker = std::shared_ptr<stage::Scene> (*)();

// The factory of the scene that `exit` leads to from `from`; null (and one log line) for a way the table
// does not have.
SceneMaker routeFrom(SceneId from, Exit exit);

// The scene that follows, built now; null where routeFrom has no way.
std::shared_ptr<stage::Scene> nextScene(SceneId from, Exit exit);

}  // namespace cake

// Factories of the scenes that the front-end screens lead to, so that a screen needs no header of the
// scene it leads to.
#pragma once

#include <memory>

#include "engine/scene/Scene.h"

namespace cake {

std::shared_ptr<stage::Scene> mainMenuScene();
// The flavour selection.
std::shared_ptr<stage::Scene> cakeSelectionScene();

}  // namespace cake

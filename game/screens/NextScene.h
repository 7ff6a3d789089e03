// Factories of the scenes that the front-end screens lead to, kept in one place while the scenes that
// follow the loading screen are still being built.
#pragma once

#include <memory>

#include "engine/scene/Scene.h"

namespace cake {

std::shared_ptr<stage::Scene> mainMenuScene();

}  // namespace cake

// While alive, the game's end unwinds to the command instead of ending the process on the spot, so that
// the host is torn down (and a temporary data folder removed) before the process exits with the game's status.
#pragma once

#include "engine/core/Process.h"

namespace cakegame {

struct GameEndCatcher {
    GameEndCatcher() { stage::endGameByThrowing(); }
    ~GameEndCatcher() { stage::setProcessEnder({}); }
    GameEndCatcher(const GameEndCatcher&) = delete;
    GameEndCatcher& operator=(const GameEndCatcher&) = delete;
};

}  // namespace cakegame

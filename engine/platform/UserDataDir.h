// The per-user data folder of a desktop host that was given none. Not in the phone's library, whose host
// always names its folder.
#pragma once

#include <string>

namespace stage {

// $XDG_DATA_HOME/cakegame, else $HOME/.local/share/cakegame.
std::string perUserDataDir();

}  // namespace stage

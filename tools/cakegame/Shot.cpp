#include "tools/cakegame/Shot.h"

namespace cakegame {

// The software renderer is not in the engine yet.
bool writeShot(const std::string&, std::string& error) {
    error = "not supported yet";
    return false;
}

}  // namespace cakegame

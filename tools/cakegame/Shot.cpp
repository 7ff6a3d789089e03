/*
 * Saves the current frame to a file and turns failure into a message naming it.
 */
#include "tools/cakegame/Shot.h"

#include "engine/render/software/Offscreen.h"

namespace cakegame {

bool writeShot(const std::string& path, std::string& error) {
    if (stage::writeScreenshot(path)) return true;
    error = "cannot write " + path + " (see --verbose)";
    return false;
}

}  // namespace cakegame

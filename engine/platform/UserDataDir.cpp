/*
 * Works out the data folder's path from the environment; creates nothing on disk.
 */
#include "engine/platform/UserDataDir.h"

#include <cstdlib>
#include <filesystem>

namespace stage {

std::string perUserDataDir() {
    namespace fs = std::filesystem;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Empty counts as unset; with neither variable the result is /tmp/.local/share/cakegame.
    fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path(home && *home ? home : "/tmp") / ".local" / "share";
    return (base / "cakegame").string();
}

}  // namespace stage

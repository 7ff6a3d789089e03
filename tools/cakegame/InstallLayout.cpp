/*
 * Finds the folders of scripts and assets by looking beside the running binary first and falling
 * back to paths fixed at compile time.
 */
#include "tools/cakegame/InstallLayout.h"

#include <filesystem>
#include <system_error>

namespace cakegame {

namespace fs = std::filesystem;

// Relative to the binary's folder; the install rules put the files there.
constexpr const char* kShareDir = "../share/cakegame";

std::string binaryDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string installedOr(const std::string& sub, const std::string& buildTreeDir) {
    const std::string bin = binaryDir();
    if (!bin.empty()) {
        std::error_code ec;
        // Resolved as text only: with the binary in /opt/bin, "scripts" gives
        // /opt/share/cakegame/scripts. The error code keeps a failed folder check from throwing,
        // so it ends in the fallback.
        fs::path beside = (fs::path(bin) / kShareDir / sub).lexically_normal();
        if (fs::is_directory(beside, ec)) return beside.string();
    }
    return buildTreeDir;
}

std::string scriptDir() { return installedOr("scripts", CAKE_SCRIPT_DIR); }

std::string bundledAssetDir() { return installedOr("assets", CAKE_ASSET_DIR); }

}  // namespace cakegame

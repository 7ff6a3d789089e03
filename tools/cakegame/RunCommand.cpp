/*
 * Runs a script against a game host, and checks an asset pack for missing entries. The script is
 * read and parsed in full before a host exists, so a bad one costs no launch. Launch, the optional
 * start scene and the script's lines follow in that order inside one try block, so a GameEnded
 * thrown by whichever step is caught in one place.
 */
#include <cstdio>
#include <filesystem>

#include "engine/core/AssetSource.h"
#include "engine/core/Process.h"
#include "tools/assetcheck/AssetCheck.h"
#include "tools/cakegame/Commands.h"
#include "tools/cakegame/GameEnd.h"
#include "tools/cakegame/Host.h"
#include "tools/cakegame/InstallLayout.h"
#include "tools/cakegame/Script.h"
#include "tools/cakegame/StartScene.h"

namespace cakegame {

int runCommand(const Options& options) {
    if (options.positional.size() != 1) {
        std::fprintf(stderr, "cakegame run: expected one SCRIPT (see 'cakegame run --help')\n");
        return 2;
    }
    if (!options.record.empty()) {
        std::fprintf(stderr, "cakegame run: --record belongs to play (a run is a script already)\n");
        return 2;
    }
    const std::string& file = options.positional[0];
    std::string text, unreadable;
    if (!readScript(file, text, unreadable)) {
        std::fprintf(stderr, "cakegame run: %s\n", unreadable.c_str());
        return 2;
    }
    std::vector<ScriptLine> lines;
    ScriptError error;
    if (!parseScript(text, lines, error)) {
        std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), error.line, error.message.c_str());
        return 2;
    }
    // The game ending itself (the exit dialog's "yes") comes back here as GameEnded, so that the host is
    // torn down, and a temporary data folder removed, before the process exits with the game's status.
    GameEndCatcher catcher;
    // Declared after the catcher, so the host is destroyed first and the catcher outlives its
    // teardown.
    Host host(options);
    try {
        std::string why;
        if (!host.launch(why)) {
            std::fprintf(stderr, "cakegame run: %s\n", why.c_str());
            return host.storeBusy() ? 2 : 1;
        }
        if (!options.start.empty() && !startScene(options.start, why)) {
            std::fprintf(stderr, "cakegame run: %s\n", why.c_str());
            return 2;
        }
        // From here on failures carry a script line, and the trace is closed with the same status
        // that the process returns.
        if (!runScript(host, lines, error)) {
            std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), error.line, error.message.c_str());
            host.traceExit(2);
            return 2;
        }
    } catch (const stage::GameEnded& e) {
        host.gameEnded();
        return e.code;
    }
    host.traceExit(0);
    return 0;
}

int checkAssetsCommand(const std::string& dir) {
    std::string root = dir.empty() ? bundledAssetDir() : dir;
    std::vector<cake::MissingAsset> missing;
    if (stage::namesArchive(root)) {
        // An archive that cannot be opened is a bad argument, not a pack with everything missing.
        std::string why;
        std::error_code ec;
        // The overload with an error code does not throw. In /work, "./pack.zip" is opened as
        // "/work/pack.zip", while messages keep the path as typed.
        auto pack = stage::openAssetSource(std::filesystem::absolute(root, ec).lexically_normal().string(), why);
        if (!pack) {
            std::fprintf(stderr, "cakegame check-assets: bad --assets '%s': %s\n", root.c_str(), why.c_str());
            return 2;
        }
        missing = cake::checkAssets(pack);
    } else {
        missing = cake::checkAssets(root);
    }
    if (missing.empty()) {
        std::printf("%s: nothing missing\n", root.c_str());
        return 0;
    }
    // The list goes to standard output and the count to standard error, so redirected output holds
    // the list alone.
    std::fputs(cake::formatMissingAssets(missing).c_str(), stdout);
    std::fprintf(stderr, "%s: %zu missing\n", root.c_str(), missing.size());
    return 1;
}

}  // namespace cakegame

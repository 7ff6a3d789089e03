#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "game/assets/AssetCheck.h"
#include "tools/cakegame/Commands.h"
#include "tools/cakegame/Host.h"
#include "tools/cakegame/Script.h"

namespace cakegame {

int runCommand(const Options& options) {
    if (options.positional.size() != 1) {
        std::fprintf(stderr, "cakegame run: expected one SCRIPT (see 'cakegame run --help')\n");
        return 2;
    }
    const std::string& file = options.positional[0];
    std::stringstream text;
    if (file == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(file);
        if (!in) {
            std::fprintf(stderr, "cakegame run: cannot read %s\n", file.c_str());
            return 2;
        }
        text << in.rdbuf();
    }
    std::vector<ScriptLine> lines;
    ScriptError error;
    if (!parseScript(text.str(), lines, error)) {
        std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), error.line, error.message.c_str());
        return 2;
    }
    Host host(options);
    std::string why;
    if (!host.launch(why)) {
        std::fprintf(stderr, "cakegame run: %s\n", why.c_str());
        return 1;
    }
    if (!runScript(host, lines, error)) {
        std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), error.line, error.message.c_str());
        host.traceExit(2);
        return 2;
    }
    host.traceExit(0);
    return 0;
}

// Until the desktop window lands, play shows the loading screen headless and tells what happened.
int playCommand(const Options& options) {
    Options o = options;
    if (o.trace.empty()) o.trace = "-";
    Host host(o);
    std::string why;
    if (!host.launch(why)) {
        std::fprintf(stderr, "cakegame play: %s\n", why.c_str());
        return 1;
    }
    std::fprintf(stderr, "cakegame play: no window yet; running the loading screen headless for 8 s\n");
    host.frames(8 * 30);
    host.traceExit(0);
    return 0;
}

int demoCommand(const Options&) {
    std::fprintf(stderr, "cakegame demo: not available yet (the activities are not in the game yet)\n");
    return 2;
}

int monkeyCommand(const Options&) {
    std::fprintf(stderr, "cakegame monkey: not available yet\n");
    return 2;
}

int checkAssetsCommand(const std::string& dir) {
    std::string root = dir.empty() ? std::string(CAKE_ASSET_DIR) : dir;
    auto missing = cake::checkAssets(root);
    if (missing.empty()) {
        std::printf("%s: nothing missing\n", root.c_str());
        return 0;
    }
    std::fputs(cake::formatMissingAssets(missing).c_str(), stdout);
    std::fprintf(stderr, "%s: %zu missing\n", root.c_str(), missing.size());
    return 1;
}

}  // namespace cakegame

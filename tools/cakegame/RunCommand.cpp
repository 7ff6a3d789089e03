#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include <spawn.h>

#include "engine/backends/sdl/SdlWindow.h"
#include "engine/render/Renderer.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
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

namespace {

// The desktop hands web addresses to the user's browser; only web addresses, and never through a shell.
bool openInBrowser(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    return posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0;
}

}  // namespace

int playCommand(const Options& options) {
    stage::SdlWindow window;
    bool windowed = stage::displayAvailable();
    Options o = options;
    if (!windowed && o.trace.empty()) o.trace = "-";
    Host host(o, windowed);
    std::string why;
    if (!host.launch(why)) {
        std::fprintf(stderr, "cakegame play: %s\n", why.c_str());
        return 1;
    }
    if (windowed && window.open(o.screenW, o.screenH, "Cake Bakery")) {
        stage::Application::setUrlOpener(openInBrowser);
        stage::Director& director = stage::Engine::get().director();
        while (!director.isEnded() && window.pumpEvents()) {
            director.mainLoop();
            window.present();
        }
        host.traceExit(0);
        return 0;
    }
    // No display: show what the game does headless, through the loading screen and into the main menu.
    std::fprintf(stderr, "cakegame play: no display; running the game headless for 8 s (trace below)\n");
    host.frames(8 * 30);
    host.traceExit(0);
    return 0;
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

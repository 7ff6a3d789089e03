// cakegame: play the game in a window, run scripts headless, and check an asset pack.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Process.h"
#include "tools/cakegame/Commands.h"
#include "tools/cakegame/StartScene.h"

namespace {

// The seed and event limits repeat kMaxSeed and kMaxEvents, and the defaults repeat those in
// Options, so a change there must be made here as well.
const char* kUsage =
    "usage: cakegame COMMAND [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  play                 open a window and play\n"
    "  run SCRIPT           run a script headless and deterministic ('-' reads standard input)\n"
    "  demo [--out DIR]     play every activity headless, writing screenshots and the trace to DIR\n"
    "  monkey [--seed N] [--events N]   random touches, drags and back keys; fails on a crash\n"
    "                       seed 0 to 4294967295 (default 1), events 1 to 10000000 (default 500)\n"
    "  check-assets [DIR]   list every missing file, node and animation of an asset pack\n"
    "                       (DIR as --assets takes it; '--assets DIR' works too)\n"
    "\n"
    "options of play, run, demo and monkey:\n"
    "  --assets DIR         the asset pack (default: the bundled one): a folder, a zip archive (pack.zip),\n"
    "                       or a folder inside one (app.apk!/assets), read in place\n"
    "  --data DIR           the writable folder (default: per-user for play, a fresh temporary one otherwise)\n"
    "  --screen WxH         the screen size in pixels (default 960x640)\n"
    "  --trace FILE         write the trace as JSON Lines ('-' for standard output)\n"
    "  --set NAME=VALUE     override a build setting: storePackageId, developerPageUrl, privacyPolicyUrl,\n"
    "                       hostActivityClass, bigBannerMetaUrl, moreAppsMetaUrl,\n"
    "                       parentalGate (true or false: an adult check before every link out)\n"
    "  --verbose            show the engine's and the game's log lines on standard error\n";

// After the list of start scenes, which lives with them.
const char* kUsageTail =
    "options of play:\n"
    "  --record FILE        write what you do as a script that 'cakegame run FILE' replays to the same trace\n"
    "                       (without --data, the play starts from a fresh data folder, as run does)\n"
    "keys in the window: Escape is the back key, F11 full screen, F5 reloads the running scene from disk\n"
    "                    (or from the archive, opened anew)\n"
    "Relative paths count from the working folder; --assets must hold a pack (its loadingSc.csb).\n"
    "\n"
    "'cakegame run --help' describes the script language.\n";

// The bounds repeat the constants of the script language and have to change with them. The frame
// limit follows from the longest wait: 3600 s x 30 frames = 108000. By the same rule "wait 0.5"
// advances 15 frames.
const char* kRunUsage =
    "usage: cakegame run SCRIPT [OPTIONS]\n"
    "\n"
    "Runs the game headless at 30 frames per second of game time, as fast as the machine goes. The launch\n"
    "happens at frame 0; then each script line runs in order ('#' starts a comment):\n"
    "  wait S | frames N            advance round(S x 30) frames / N frames\n"
    "  tap X Y                      touch began and ended at design point (X, Y), origin bottom left\n"
    "  down X Y | move X Y | up X Y | cancel X Y    one phase of touch 0\n"
    "  drag X1 Y1 X2 Y2 [S]         down, one move per frame along the line for S seconds (0.5), up\n"
    "  tap-node PATH | drag-node PATH PATH2 [S]     the same at the centre of a node's box; PATH is names\n"
    "                               joined by '/', the first found depth-first in the running scene\n"
    "  back | key CODE              key released (back is code 6)\n"
    "  background | foreground      the host's lifecycle calls\n"
    "  accel X Y Z                  an accelerometer reading\n"
    "  net-wait [S]                 wait in real time (up to S s, default 10) for requests and downloads\n"
    "  shot FILE                    the current frame as a PNG of the screen's size\n"
    "  dump FILE                    the running scene graph as JSON\n"
    "Bounds (a number outside is a script error): wait S up to 3600, frames N up to 108000, drag S up to 60,\n"
    "net-wait S up to 600, coordinates and accel readings within -100000..100000, key CODE 0 to 65535.\n"
    "\n"
    "Exit status: 0, 2 for a bad script or option (the message names the line), or the game's own status\n"
    "when the game ends the process. Options: see 'cakegame --help'.\n";

// The start scene lines directly follow the shared options, so they say themselves that only play
// and run take them. The text is returned by value: callers may use its c_str() only within the
// same expression.
std::string usage() { return std::string(kUsage) + cakegame::startSceneHelp() + kUsageTail; }

bool isHelp(const char* a) { return std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0; }

}  // namespace

// Returns 0 for success or requested help and 2 for a bad command line. Otherwise the status is
// whatever the chosen command returns.
int main(int argc, char** argv) {
    stage::ignoreFileSizeSignal();  // a size limit fails a write, as a full disk does
    // The count is tested first, so argv[1] is read only when it exists. Help that was asked for
    // goes to standard output with status 0, while a missing command prints the same text to
    // standard error with status 2.
    if (argc < 2 || isHelp(argv[1])) {
        std::fputs(usage().c_str(), argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string cmd = argv[1];
    // Help is looked for among all the arguments before any option is parsed, so it wins over a
    // bad option beside it: "run --bogus --help" prints the script language and returns 0. It also
    // comes before the command name is checked, so an unknown command with --help gets the general
    // text.
    for (int i = 2; i < argc; ++i) {
        if (isHelp(argv[i])) {
            std::fputs(cmd == "run" ? kRunUsage : usage().c_str(), stdout);
            return 0;
        }
    }
    std::string error;
    // Handled ahead of parseOptions, because its folder is a plain argument and it needs no game
    // options.
    if (cmd == "check-assets") {
        // The pack as a folder or an archive, given alone or as --assets names it for the other commands.
        const bool named = argc > 3 && std::string(argv[2]) == "--assets";
        // "check-assets --assets pack.zip" has four arguments and passes argv[3], and
        // "check-assets pack.zip" passes argv[2]. With no argument the empty string selects the
        // bundled pack.
        return cakegame::checkAssetsCommand(named ? argv[3] : argc > 2 ? argv[2] : "");
    }
    // Parsing starts at index 2, past the program and command names. The command is compared only
    // afterwards, so with an unknown command a bad option is reported first.
    auto options = cakegame::parseOptions(argc, argv, 2, error);
    if (!options) {
        std::fprintf(stderr, "cakegame %s: %s\n\n%s", cmd.c_str(), error.c_str(),
                     cmd == "run" ? kRunUsage : usage().c_str());
        return 2;
    }
    if (cmd == "run") return cakegame::runCommand(*options);
    if (cmd == "play") return cakegame::playCommand(*options);
    if (cmd == "demo") return cakegame::demoCommand(*options);
    if (cmd == "monkey") return cakegame::monkeyCommand(*options);
    // Reached only when no command matched, since each branch above returns.
    std::fprintf(stderr, "cakegame: unknown command '%s'\n\n%s", cmd.c_str(), usage().c_str());
    return 2;
}

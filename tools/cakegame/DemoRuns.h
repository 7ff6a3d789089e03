// The demo's playthroughs: every script of the playthrough folder in one of them. The demo command and
// the demo's frame benchmark both play this list.
#pragma once

#include <string>
#include <vector>

#include "tools/cakegame/Script.h"

namespace cakegame {

struct DemoRun {
    const char* name;
    const char* title;
    std::vector<const char*> scripts;  // played one after the other in one run of the game
};

// The playthrough scripts live with the tests, which check that each reaches its end; they are installed
// beside the binary.
inline const DemoRun kDemoRuns[] = {
    {"cake-making", "Cake making", {"cake_making.txt"}},
    {"shopping", "Shopping", {"shopping.txt"}},
    {"cupcake-and-juice", "Cupcakes and juice", {"cupcake_making.txt"}},
    {"cake-decoration", "Cake decoration", {"flavour_and_board.txt", "cake_decoration.txt"}},
};

// Reads a run's scripts from scriptDir() into `text` (one after the other) and parses them into `lines`;
// false with the reason.
bool readDemoScripts(const DemoRun& run, std::string& text, std::vector<ScriptLine>& lines, std::string& error);

}  // namespace cakegame

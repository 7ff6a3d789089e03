#include "tools/cakegame/DemoRuns.h"

#include <fstream>
#include <sstream>

#include "tools/cakegame/InstallLayout.h"

namespace cakegame {

bool readDemoScripts(const DemoRun& run, std::string& text, std::vector<ScriptLine>& lines, std::string& error) {
    const std::string dir = scriptDir();
    for (const char* file : run.scripts) {
        std::ifstream in(dir + "/" + file);
        if (!in) {
            error = "cannot read the script " + dir + "/" + file;
            return false;
        }
        std::stringstream s;
        s << in.rdbuf();
        text += s.str() + "\n";
    }
    ScriptError e;
    if (!parseScript(text, lines, e)) {
        error = "script line " + std::to_string(e.line) + ": " + e.message;
        return false;
    }
    return true;
}

}  // namespace cakegame

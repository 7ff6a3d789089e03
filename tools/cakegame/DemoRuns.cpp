/*
 * Joins a run's script files in order and parses them as one text, so line numbers run on across
 * files and match those of readNotes. The first file that cannot be read ends it.
 */
#include "tools/cakegame/DemoRuns.h"

#include "tools/cakegame/InstallLayout.h"

namespace cakegame {

bool readDemoScripts(const DemoRun& run, std::string& text, std::vector<ScriptLine>& lines, std::string& error) {
    const std::string dir = scriptDir();
    for (const char* file : run.scripts) {
        std::string part;
        if (!readScript(dir + "/" + file, part, error)) return false;
        text += part + "\n";
    }
    ScriptError e;
    if (!parseScript(text, lines, e)) {
        error = "script line " + std::to_string(e.line) + ": " + e.message;
        return false;
    }
    return true;
}

}  // namespace cakegame

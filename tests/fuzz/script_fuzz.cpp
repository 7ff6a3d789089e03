// The runner's script language: any text is either a checked list of lines or an error naming a line of it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/cakegame/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<cakegame::ScriptLine> lines;
    cakegame::ScriptError error;
    long lineCount = 1;
    for (char c : text) lineCount += c == '\n';
    if (cakegame::parseScript(text, lines, error)) {
        int last = 0;
        for (const auto& l : lines) {
            if (l.number <= last || l.number > lineCount || l.words.empty()) std::abort();
            last = l.number;
        }
    } else if (error.line < 0 || error.line > lineCount || error.message.empty()) {
        std::abort();
    }
    return 0;
}

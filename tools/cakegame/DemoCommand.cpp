// cakegame demo: every activity played from launch to its end, headless, with screenshots and the trace.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "tools/cakegame/Commands.h"
#include "tools/cakegame/Host.h"
#include "tools/cakegame/Script.h"
#include "tools/cakegame/Shot.h"

namespace cakegame {

namespace {

struct DemoRun {
    const char* name;
    std::vector<const char*> scripts;  // played one after the other in one run of the game
};

// The playthrough scripts live with the tests, which check that each reaches its end.
const DemoRun kRuns[] = {
    {"cake-making", {"cake_making.txt"}},
    {"shopping", {"shopping.txt"}},
    {"cupcake-and-juice", {"cupcake_making.txt"}},
    {"cake-decoration", {"flavour_and_board.txt", "cake_decoration.txt"}},
};

constexpr double kShotEvery = 5.0;  // seconds of game time between screenshots

bool readScripts(const DemoRun& run, std::vector<ScriptLine>& lines, std::string& error) {
    std::string text;
    for (const char* file : run.scripts) {
        std::ifstream in(std::string(CAKE_SCRIPT_DIR) + "/" + file);
        if (!in) {
            error = std::string("cannot read the script ") + file;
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

}  // namespace

int demoCommand(const Options& options) {
    namespace fs = std::filesystem;
    std::string out = options.out.empty() ? "demo-out" : options.out;
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "cakegame demo: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    int failures = 0, index = 0;
    const int total = static_cast<int>(std::size(kRuns));
    for (const DemoRun& run : kRuns) {
        ++index;
        std::vector<ScriptLine> lines;
        std::string why;
        if (!readScripts(run, lines, why)) {
            std::fprintf(stderr, "[%d/%d] %s: %s\n", index, total, run.name, why.c_str());
            ++failures;
            continue;
        }
        Options o = options;
        o.data.clear();  // every activity from a fresh install
        o.trace = out + "/" + run.name + ".trace.jsonl";
        Host host(o);
        if (!host.launch(why)) {
            std::fprintf(stderr, "[%d/%d] %s: %s\n", index, total, run.name, why.c_str());
            return 1;
        }
        std::printf("[%d/%d] %s: %zu steps\n", index, total, run.name, lines.size());
        std::fflush(stdout);
        double nextShot = 0;
        int shots = 0;
        bool ok = true;
        for (size_t i = 0; i < lines.size() && ok; ++i) {
            ScriptError e;
            ok = runScript(host, {lines[i]}, e);
            if (!ok) {
                std::fprintf(stderr, "[%d/%d] %s: line %d: %s\n", index, total, run.name, e.line, e.message.c_str());
                break;
            }
            double t = stage::Engine::get().director().gameTime();
            if (t >= nextShot || i + 1 == lines.size()) {
                char file[64];
                std::snprintf(file, sizeof file, "/%s-%02d.png", run.name, shots++);
                std::string err;
                if (!writeShot(out + file, err)) std::fprintf(stderr, "  %s\n", err.c_str());
                nextShot = t + kShotEvery;
            }
            if ((i + 1) % 10 == 0 || i + 1 == lines.size())
                std::printf("  %3zu/%zu steps, %.1f s of play\n", i + 1, lines.size(), t);
            std::fflush(stdout);
        }
        host.traceExit(ok ? 0 : 2);
        if (!ok) ++failures;
        std::printf("[%d/%d] %s: %s, %d screenshots\n", index, total, run.name, ok ? "played to its end" : "FAILED",
                    shots);
    }
    std::printf("cakegame demo: %d of %d activities played to their end; screenshots and traces in %s\n",
                total - failures, total, out.c_str());
    return failures ? 1 : 0;
}

}  // namespace cakegame

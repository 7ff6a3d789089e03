// cakegame demo: every activity played from launch to its end, headless, with screenshots and the trace.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/services/AtomicFile.h"
#include "tools/cakegame/Commands.h"
#include "tools/cakegame/DemoPage.h"
#include "tools/cakegame/DemoRuns.h"
#include "tools/cakegame/Host.h"
#include "tools/cakegame/Script.h"
#include "tools/cakegame/Shot.h"

namespace cakegame {

namespace {

// Plays each entry of kDemoRuns on its own Host, one script line at a time, gathers screenshots,
// captions and a trace for it, and hands the list to writeDemoPage. readNotes turns script
// comments into captions found by line number, with describe as the fallback. Captions wait in a
// pending list until the next action or the end of the run, so a picture shows the outcome of the
// steps it names. A run whose script fails keeps its place on the page; a failed launch ends the
// command at once.
constexpr const char* kPhoto = "GalleryImageName.png";  // what the decoration's camera writes
constexpr int kLoadingShotFrame = 60;                   // the loading screen, 2 s after launch

// Blank input makes both searches return npos, so that is tested before substr. The \r is in the
// set because getline leaves it at the end of CRLF lines.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The scripts say in their comments what each step does; the screenshots take their captions from them.
struct ScriptNotes {
    std::vector<std::string> trailing;  // by line number: the comment after the command
    std::vector<std::string> before;    // by line number: the comment lines just above the command
};

// For a text of "# open the box" and then "tap 10 20 # lid", before[2] is "open the box" and
// trailing[2] is "lid".
ScriptNotes readNotes(const std::string& text) {
    ScriptNotes notes;
    std::istringstream in(text);
    std::string line, block;
    // Entry 0 is a filler, so the first line of the text gets index 1.
    notes.trailing.emplace_back();
    notes.before.emplace_back();
    while (std::getline(in, line)) {
        size_t hash = line.find('#');
        std::string command = trim(line.substr(0, hash));
        // Without a '#', hash + 1 would wrap round to 0 and take the whole command as its comment.
        std::string comment = hash == std::string::npos ? "" : trim(line.substr(hash + 1));
        if (command.empty()) {
            // a blank line ends a block; a comment line adds to it
            if (comment.empty()) block.clear();
            else block += (block.empty() ? "" : " ") + comment;
            comment.clear();
        }
        notes.trailing.push_back(comment);
        notes.before.push_back(command.empty() ? "" : block);
        // A block belongs to the first command below it; a second command right after that one
        // gets none.
        if (!command.empty()) block.clear();
    }
    return notes;
}

// Needs a line with at least one word. demoCommand takes the picture of the earlier steps just
// before such a line runs.
bool isAction(const ScriptLine& l) {
    static const char* kActions[] = {"tap", "tap-node", "drag", "drag-node", "back", "key", "down", "up"};
    for (const char* a : kActions)
        if (l.words[0] == a) return true;
    return false;
}

// A caption for a step the script does not comment.
std::string describe(const ScriptLine& l) {
    // A line with too few words for its case falls through to the loop at the end, which gives the
    // words as written. "drag 10 20 30 40" becomes "drag at (10, 20)".
    const auto& w = l.words;
    if (w[0] == "tap-node" && w.size() > 1) return "tapped " + w[1];
    if (w[0] == "drag-node" && w.size() > 2) return w[1] + " dragged onto " + w[2];
    if ((w[0] == "tap" || w[0] == "drag") && w.size() > 2) return w[0] + " at (" + w[1] + ", " + w[2] + ")";
    if (w[0] == "back") return "the back key";
    if (w[0] == "wait" && w.size() > 1) return "after a wait of " + w[1] + " s";
    std::string s;
    for (const std::string& word : w) s += (s.empty() ? "" : " ") + word;
    return s;
}

std::string join(const std::vector<std::string>& parts) {
    std::string s;
    // Takes a copy because the full stops are cut off it: "Opens the box.", "" and "taps the lid"
    // join to "Opens the box; taps the lid".
    for (std::string p : parts) {
        while (!p.empty() && p.back() == '.') p.pop_back();
        if (!p.empty()) s += (s.empty() ? "" : "; ") + p;
    }
    return s;
}

// The demo's outputs are each written whole or not at all (a full disk leaves no torn file); what could not be
// written is said on standard error and counted.
struct Outputs {
    std::string dir;
    int lost = 0;

    bool write(const std::string& name, std::string_view data) {
        const std::string path = dir + "/" + name;
        std::string error;
        if (stage::replaceFileAtomically(path, data, 0644, false, error)) return true;
        std::fprintf(stderr, "  cannot write %s: %s\n", path.c_str(), error.c_str());
        ++lost;
        return false;
    }
};

bool readWhole(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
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
    Outputs files{out};
    int failures = 0, index = 0;
    const int total = static_cast<int>(std::size(kDemoRuns));
    std::vector<DemoActivity> page;
    for (const DemoRun& run : kDemoRuns) {
        ++index;
        DemoActivity activity;
        activity.name = run.name;
        activity.title = run.title;
        activity.trace = std::string(run.name) + ".trace.jsonl";
        std::string text;
        std::vector<ScriptLine> lines;
        std::string why;
        if (!readDemoScripts(run, text, lines, why)) {
            std::fprintf(stderr, "[%d/%d] %s: %s\n", index, total, run.name, why.c_str());
            ++failures;
            page.push_back(activity);
            continue;
        }
        const ScriptNotes notes = readNotes(text);
        Options o = options;
        o.data.clear();  // every activity from a fresh install
        // The trace is kept in memory and written whole once the run is over.
        o.trace.clear();
        std::string traceText;
        auto owned = std::make_unique<Host>(o);
        Host& host = *owned;
        host.observeTrace([&traceText](const std::string& line) { traceText += line + "\n"; });
        if (!host.launch(why)) {
            std::fprintf(stderr, "[%d/%d] %s: %s\n", index, total, run.name, why.c_str());
            return 1;
        }
        std::printf("[%d/%d] %s: %zu steps\n", index, total, run.name, lines.size());
        std::fflush(stdout);
        size_t taken = 0;
        auto shoot = [&](const std::string& caption) {
            char file[64];
            std::snprintf(file, sizeof file, "%s-%02zu.png", run.name, taken++);
            std::string err;
            // The page shows only the screenshots that are there.
            if (!writeShot(out + "/" + file, err)) {
                std::fprintf(stderr, "  %s\n", err.c_str());
                ++files.lost;
                return;
            }
            activity.shots.push_back({file, stage::Engine::get().director().gameTime(), caption});
        };
        // A screenshot once each step has played out: just before the next step, and at the end.
        std::vector<std::string> pending;
        bool ok = true;
        for (size_t i = 0; i < lines.size() && ok; ++i) {
            const ScriptLine& line = lines[i];
            std::vector<ScriptLine> step{line};
            ScriptError e;
            if (isAction(line) && !pending.empty()) {
                std::string caption = join(pending);
                if (caption.empty()) caption = describe(lines[i - 1]);
                shoot(caption);
                pending.clear();
            }
            if (i == 0 && line.words[0] == "wait" && line.words.size() > 1 &&
                std::lround(std::atof(line.words[1].c_str()) * 30) > kLoadingShotFrame) {
                // the first wait covers the loading screen: look at it on the way
                long frames = std::lround(std::atof(line.words[1].c_str()) * 30);
                ok = runScript(host, {{line.number, {"frames", std::to_string(kLoadingShotFrame)}}}, e);
                if (ok) shoot("the loading screen");
                step = {{line.number, {"frames", std::to_string(frames - kLoadingShotFrame)}}};
            }
            ok = ok && runScript(host, step, e);
            if (!ok) {
                std::fprintf(stderr, "[%d/%d] %s: line %d: %s\n", index, total, run.name, e.line, e.message.c_str());
                break;
            }
            size_t n = static_cast<size_t>(line.number);
            if (isAction(line)) {
                pending.push_back(n < notes.before.size() ? notes.before[n] : "");
                std::string own = n < notes.trailing.size() ? notes.trailing[n] : "";
                pending.push_back(own.empty() ? describe(line) : own);
            } else if (n < notes.trailing.size()) {
                pending.push_back(notes.trailing[n]);
            }
            double t = stage::Engine::get().director().gameTime();
            if ((i + 1) % 10 == 0 || i + 1 == lines.size())
                std::printf("  %3zu/%zu steps, %.1f s of play\n", i + 1, lines.size(), t);
            std::fflush(stdout);
        }
        if (ok) shoot(join(pending).empty() ? "the end" : join(pending));
        // the photo is in this run's writable folder, which goes with the host
        const std::string photo = (fs::path(host.options().data) / kPhoto).string();
        std::string photoData;
        const bool hasPhoto = fs::exists(photo) && readWhole(photo, photoData);
        host.traceExit(ok ? 0 : 2);
        owned.reset();  // the trace is complete once the host has gone
        if (!files.write(activity.trace, traceText)) activity.trace.clear();
        if (hasPhoto && files.write(kPhoto, photoData)) activity.photo = kPhoto;
        if (!ok) ++failures;
        activity.finished = ok;
        std::printf("[%d/%d] %s: %s, %zu screenshots%s\n", index, total, run.name,
                    ok ? "played to its end" : "FAILED", activity.shots.size(),
                    activity.photo.empty() ? "" : ", the photo");
        page.push_back(std::move(activity));
    }
    std::string pageError;
    if (!writeDemoPage(out, page, pageError)) {
        std::fprintf(stderr, "cakegame demo: %s\n", pageError.c_str());
        ++files.lost;
    }
    if (files.lost) {
        std::printf(
            "cakegame demo: FAILED: %d of %d activities played to their end, but %d files could not be "
            "written to %s (see above)\n",
            total - failures, total, files.lost, out.c_str());
        return 1;
    }
    std::printf("cakegame demo: %d of %d activities played to their end; screenshots, traces and index.html in %s\n",
                total - failures, total, out.c_str());
    return failures ? 1 : 0;
}

}  // namespace cakegame

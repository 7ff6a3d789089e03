// Frame times over the whole demo: every playthrough script played from launch, headless, through the
// runner's own host and script reader, as `cakegame demo` plays them (without its screenshots). Each frame
// is timed from one call of the director's drawing hook to the next, so it holds one whole frame: input,
// actions, callbacks, the store hand-over and, with drawing on, one software-rendered 960 x 640 frame.
//
// Reported per run of all playthroughs: the median, p99 and worst frame; the worst outside frames in which
// a scene was created or released (scene builds are measured on their own in scene_build_bench.cpp), in
// wall time and in the main thread's processor time (a busy machine stretches the first); and,
// without drawing, how many times faster than real time the demo plays (game seconds over wall seconds,
// launches and script reading included).
//
// The photo's capture takes the drawing hook over for the rest of its run; those last frames are timed by
// the script line that ran them, split evenly ("spread" counts them; they count as scene-change frames, as
// the photo's frame is among them).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/render/SoftwareTarget.h"
#include "tools/cakegame/DemoRuns.h"
#include "tools/cakegame/Host.h"
#include "tools/cakegame/InstallLayout.h"
#include "tools/cakegame/Script.h"

namespace {

using Clock = std::chrono::steady_clock;

// A script of the playthrough folder that no run plays: the demo's list has fallen behind its scripts.
std::string unplayedScript() {
    std::set<std::string> played;
    for (const auto& p : cakegame::kDemoRuns) played.insert(p.scripts.begin(), p.scripts.end());
    for (const auto& e : std::filesystem::directory_iterator(cakegame::scriptDir()))
        if (e.path().extension() == ".txt" && !played.count(e.path().filename().string()))
            return e.path().filename().string();
    return "";
}

// The main thread's own processor time: a frame that is long in wall time but not in this one was
// waiting (for the machine, or for another thread).
double threadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

struct Frames {
    std::vector<double> us;        // every timed frame
    std::vector<double> plain;     // those in which no scene was created or released
    std::vector<double> plainCpu;  // their processor time on the main thread
    int spread = 0;
    double spreadWorst = 0;
    double gameSeconds = 0, wallSeconds = 0;
};

// Plays one run; false with the reason.
bool play(const cakegame::DemoRun& p, bool drawing, Frames& out, std::string& error) {
    std::string text;
    std::vector<cakegame::ScriptLine> lines;
    if (!cakegame::readDemoScripts(p, text, lines, error)) return false;
    auto start = Clock::now();
    cakegame::Options o;
    o.trace = (std::filesystem::temp_directory_path() / ("cake_bench_" + std::string(p.name) + ".jsonl")).string();
    cakegame::Host host(o);
    if (!host.launch(error)) return false;
    stage::Director& d = stage::Engine::get().director();
    std::unique_ptr<stage::SoftwareTarget> target;
    std::unique_ptr<stage::Renderer> renderer;
    if (drawing) {
        target = std::make_unique<stage::SoftwareTarget>(960, 640);
        renderer = std::make_unique<stage::Renderer>(target->renderer());
    }
    Clock::time_point last{};
    bool started = false;
    long hookCalls = 0;
    const stage::Scene* running = d.runningScene();
    const stage::Scene* incoming = d.incomingScene();
    double lastCpu = 0;
    auto record = [&](double us, double cpu, bool sceneChange) {
        out.us.push_back(us);
        if (!sceneChange) out.plain.push_back(us), out.plainCpu.push_back(cpu);
    };
    d.setDrawHook([&] {
        auto now = Clock::now();
        double cpu = threadCpuMicros();
        ++hookCalls;
        bool change = d.runningScene() != running || d.incomingScene() != incoming;
        running = d.runningScene(), incoming = d.incomingScene();
        if (started) record(std::chrono::duration<double, std::micro>(now - last).count(), cpu - lastCpu, change);
        started = true;
        last = now;
        lastCpu = cpu;
        if (renderer) {
            renderer->renderFrame();
            SDL_RenderFlush(target->renderer());
        }
    });
    bool hooked = true;
    for (const auto& line : lines) {
        long frames0 = d.frameCount(), calls0 = hookCalls;
        auto t0 = Clock::now();
        cakegame::ScriptError e;
        if (!cakegame::runScript(host, {line}, e)) {
            error = std::string(p.name) + " line " + std::to_string(e.line) + ": " + e.message;
            return false;
        }
        long advanced = d.frameCount() - frames0;
        if (hooked && advanced > 0 && hookCalls == calls0) hooked = false;  // the capture has the hook now
        if (!hooked && advanced > 0) {
            double each = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / double(advanced);
            for (long i = 0; i < advanced; ++i) record(each, each, true);
            out.spreadWorst = std::max(out.spreadWorst, each);
            out.spread += int(advanced);
            started = false;
        }
    }
    out.gameSeconds += double(d.frameCount()) * d.animationInterval();
    host.traceExit(0);
    renderer.reset();
    target.reset();
    std::filesystem::remove(o.trace);
    out.wallSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    return true;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(q * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_DemoFrames(benchmark::State& state) {
    const bool drawing = state.range(0) != 0;
    if (std::string missing = unplayedScript(); !missing.empty()) {
        state.SkipWithError(("no playthrough plays " + missing).c_str());
        return;
    }
    Frames all;
    for (auto _ : state) {
        Frames f;
        for (const auto& p : cakegame::kDemoRuns) {
            std::string error;
            if (!play(p, drawing, f, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        all = std::move(f);  // the last run's figures
    }
    state.counters["frames"] = double(all.us.size());
    state.counters["median_us"] = percentile(all.us, 0.5);
    state.counters["p99_us"] = percentile(all.us, 0.99);
    state.counters["worst_us"] = percentile(all.us, 1.0);
    state.counters["worst_plain_us"] = percentile(all.plain, 1.0);
    state.counters["p99_plain_us"] = percentile(all.plain, 0.99);
    state.counters["worst_plain_cpu_us"] = percentile(all.plainCpu, 1.0);
    state.counters["spread"] = all.spread;
    state.counters["spread_worst_us"] = all.spreadWorst;
    if (!drawing) state.counters["x_real_time"] = all.wallSeconds > 0 ? all.gameSeconds / all.wallSeconds : 0;
    state.SetLabel(drawing ? "with drawing" : "logic only");
}
BENCHMARK(BM_DemoFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

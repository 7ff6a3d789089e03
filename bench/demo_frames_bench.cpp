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
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchJvm.h"
#include "engine/backends/jni/JniPreferences.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/render/software/Renderer.h"
#include "engine/render/software/SoftwareTarget.h"
#include "engine/services/SettingsStore.h"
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

// Plays one run; false with the reason. With `hostStore` the settings store is the desktop Java host's
// HostPreferences (opened on a fresh file by the caller).
bool play(const cakegame::DemoRun& p, bool drawing, bool hostStore, Frames& out, std::string& error) {
    std::string text;
    std::vector<cakegame::ScriptLine> lines;
    if (!cakegame::readDemoScripts(p, text, lines, error)) return false;
    auto start = Clock::now();
    cakegame::Options o;
    o.trace = (std::filesystem::temp_directory_path() / ("cake_bench_" + std::string(p.name) + ".jsonl")).string();
    cakegame::Host host(o);
    if (hostStore) host.useHostPreferences(stage::JniPreferences::find);
    if (!host.launch(error)) return false;
    if (hostStore && !stage::Engine::get().store().onHost()) {
        error = "the store is not on the host's side";
        return false;
    }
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

// A fresh store of the desktop Java host for one run, as a new install's; closed and removed after it.
class DesktopStore {
public:
    explicit DesktopStore(const std::string& run)
        : dir_(std::filesystem::temp_directory_path() / ("cake_bench_prefs_" + run)) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool open(std::string& why) { return benchjvm::openDesktopPreferences((dir_ / "settings.xml").string(), why); }
    ~DesktopStore() {
        benchjvm::closeDesktopPreferences();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};

// `onVm` runs every playthrough with a Java VM in the process and the desktop host's jar on its class path,
// so that the host activity's calls reach Java as under the desktop Java host; `hostStore` puts the settings
// store there too.
void demoFrames(benchmark::State& state, bool onVm, bool hostStore) {
    const bool drawing = state.range(0) != 0;
    std::string why;
    if (onVm && !benchjvm::vm(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    if (std::string missing = unplayedScript(); !missing.empty()) {
        state.SkipWithError(("no playthrough plays " + missing).c_str());
        return;
    }
    // Every playthrough once, into `f`; false (the benchmark skipped) on a failure.
    auto playAll = [&](Frames& f) {
        for (const auto& p : cakegame::kDemoRuns) {
            std::string error;
            std::unique_ptr<DesktopStore> store;
            if (hostStore) {
                store = std::make_unique<DesktopStore>(p.name);
                if (!store->open(error)) {
                    state.SkipWithError(error.c_str());
                    return false;
                }
            }
            if (!play(p, drawing, hostStore, f, error)) {
                state.SkipWithError(error.c_str());
                return false;
            }
        }
        return true;
    };
    // Under the VM a first pass goes untimed: what a VM does once (loading and linking a class at its
    // first use, compiling hot methods) is reported on its own, the figures come from the pass after it.
    Frames cold;
    if (onVm && !playAll(cold)) return;
    Frames all;
    for (auto _ : state) {
        Frames f;
        if (!playAll(f)) return;
        all = std::move(f);  // the last run's figures
    }
    if (onVm) {
        state.counters["cold_worst_plain_us"] = percentile(cold.plain, 1.0);
        state.counters["cold_worst_plain_cpu_us"] = percentile(cold.plainCpu, 1.0);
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
    state.SetLabel(std::string(drawing ? "with drawing" : "logic only") +
                   (!onVm       ? ""
                    : hostStore ? ", VM, store on the desktop Java host"
                                : ", VM, store in the file"));
}

void BM_DemoFrames(benchmark::State& state) { demoFrames(state, false, false); }
BENCHMARK(BM_DemoFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// The same playthroughs under a Java VM in this process, the host activity in Java: /0 the library's store
// file, /1 the desktop Java host's HostPreferences (every read and write a call into the VM). Logic only.
void BM_DemoFramesJavaHost(benchmark::State& state) { demoFrames(state, true, state.range(1) != 0); }
BENCHMARK(BM_DemoFramesJavaHost)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

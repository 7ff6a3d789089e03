// The demo's playthroughs as whole processes (`cakegame run`, from exec to exit, headless, their `shot` lines
// left out), with the bundled pack and with every picture at 2x each side as ImageMagick exports it, one
// after the other in each round so that both see the same load. Reported: the median of each over the rounds,
// their spread (lowest and highest), and the median of the rounds' ratios.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Packs.h"
#include "tools/cakegame/DemoRuns.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The run's scripts one after the other, without their shots.
std::string scriptWithoutShots(const cakegame::DemoRun& run) {
    std::string out;
    for (const char* name : run.scripts) {
        std::ifstream in(std::filesystem::path(CAKE_SCRIPT_DIR) / name);
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find_first_not_of(" \t");
            if (at != std::string::npos && line.compare(at, 5, "shot ") == 0) continue;
            out += line + "\n";
        }
    }
    return out;
}

// Wall time of one `cakegame run`; negative when it did not exit with 0.
double runOnce(const std::string& script, const std::string& assets, const std::string& data) {
    std::filesystem::remove_all(data);
    std::vector<std::string> args = {CAKEGAME_BIN, "run", script, "--assets", assets, "--data", data};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    int status = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0;
    if (spawned) waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&quiet);
    return spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_PlaythroughsWithoutShots(benchmark::State& state) {
    const std::string scaled = scaledPack();
    if (scaled.empty()) {
        state.SkipWithError("no 2x pack");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() / "cake_bench_playthroughs";
    std::filesystem::create_directories(dir);
    std::vector<std::string> scripts;
    for (const cakegame::DemoRun& run : cakegame::kDemoRuns) {
        scripts.push_back((dir / (std::string(run.name) + ".txt")).string());
        std::ofstream(scripts.back()) << scriptWithoutShots(run);
    }
    std::vector<double> bundled, big, ratios;
    for (auto _ : state) {
        double took[2] = {0, 0};
        const std::string packs[2] = {CAKE_ASSET_DIR, scaled};
        for (int p = 0; p < 2; ++p)
            for (const std::string& s : scripts) {
                const double ms = runOnce(s, packs[p], (dir / "data").string());
                if (ms < 0) state.SkipWithError(("a playthrough failed: " + s + " on " + packs[p]).c_str());
                took[p] += ms;
            }
        state.SetIterationTime((took[0] + took[1]) / 1000);
        bundled.push_back(took[0]);
        big.push_back(took[1]);
        ratios.push_back(took[1] / took[0]);
    }
    state.counters["bundled_ms"] = median(bundled);
    state.counters["bundled_lo"] = *std::min_element(bundled.begin(), bundled.end());
    state.counters["bundled_hi"] = *std::max_element(bundled.begin(), bundled.end());
    state.counters["2x_ms"] = median(big);
    state.counters["2x_lo"] = *std::min_element(big.begin(), big.end());
    state.counters["2x_hi"] = *std::max_element(big.begin(), big.end());
    state.counters["2x_over_bundled"] = median(ratios);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlaythroughsWithoutShots)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

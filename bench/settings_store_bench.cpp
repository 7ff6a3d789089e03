// What the settings store costs a frame. A frame that changes a key is compared with the same frame writing
// a key's current value (which changes nothing): both run the same code, so the difference is the
// write-back the frame pays for. "WaitingForTheDisk" is the same changing frame followed by the waiting flush,
// what every changing frame paid when the write-back ran in the frame.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/BenchEngine.h"
#include "bench/StoreFill.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/services/SettingsStore.h"

namespace {

enum class Frame { Unchanged, Changed, WaitingForTheDisk };

void storeFrame(benchmark::State& state, Frame kind) {
    startBenchEngine();
    stage::Director& d = stage::Engine::get().director();
    stage::SettingsStore& store = stage::Engine::get().store();
    fillLikeTheGame(store);
    store.flush();
    d.runWithScene(stage::Scene::create());
    bool flag = false;
    for (auto _ : state) {
        if (kind != Frame::Unchanged) flag = !flag;
        store.setBool("touchState", flag);
        d.mainLoop();
        if (kind == Frame::WaitingForTheDisk && !store.flush()) state.SkipWithError("flush failed");
    }
    if (!store.flush()) state.SkipWithError("flush failed");
    stage::Engine::shutdown();
}

void BM_StoreFrame_Unchanged(benchmark::State& s) { storeFrame(s, Frame::Unchanged); }
BENCHMARK(BM_StoreFrame_Unchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();
void BM_StoreFrame_Changed(benchmark::State& s) { storeFrame(s, Frame::Changed); }
BENCHMARK(BM_StoreFrame_Changed)->Unit(benchmark::kMicrosecond)->UseRealTime();
void BM_StoreFrame_WaitingForTheDisk(benchmark::State& s) { storeFrame(s, Frame::WaitingForTheDisk); }
BENCHMARK(BM_StoreFrame_WaitingForTheDisk)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The waiting flush alone after one change: the disk work the writer thread now does.
void BM_FlushAfterOneChange(benchmark::State& state) {
    char tmpl[] = "/tmp/settings_store_bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path dir = tmpl;
    {
        stage::SettingsStore store((dir / "shared_prefs" / "settings.xml").string());
        fillLikeTheGame(store);
        store.flush();
        bool flag = false;
        for (auto _ : state) {
            flag = !flag;
            store.setBool("touchState", flag);
            if (!store.flush()) state.SkipWithError("flush failed");
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FlushAfterOneChange)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The frames where nothing changed: must cost no I/O.
void BM_FlushUnchanged(benchmark::State& state) {
    stage::SettingsStore store("/nonexistent-dir/settings.xml");
    for (auto _ : state) benchmark::DoNotOptimize(store.flush());
}
BENCHMARK(BM_FlushUnchanged);

}  // namespace

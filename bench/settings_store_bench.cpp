#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/services/SettingsStore.h"

namespace {

// The end-of-frame write-back after one key changed, in a store the size of the game's (about 50 keys).
void BM_FlushAfterOneChange(benchmark::State& state) {
    char tmpl[] = "/tmp/settings_store_bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path dir = tmpl;
    stage::SettingsStore store((dir / "shared_prefs" / "settings.xml").string());
    for (int i = 0; i < 50; ++i) {
        const std::string key = "moregameName" + std::to_string(i);
        if (i % 3 == 0) store.setBool(key, true);
        else if (i % 3 == 1) store.setInt(key, i * 1000);
        else store.setString(key, "https://example.com/promo/" + std::to_string(i) + "?a=1&b=<2>");
    }
    store.flush();
    bool flag = false;
    for (auto _ : state) {
        flag = !flag;
        store.setBool("touchState", flag);
        if (!store.flush()) state.SkipWithError("flush failed");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FlushAfterOneChange)->Unit(benchmark::kMicrosecond);

// The frames where nothing changed: must cost no I/O.
void BM_FlushUnchanged(benchmark::State& state) {
    stage::SettingsStore store("/nonexistent-dir/settings.xml");
    for (auto _ : state) benchmark::DoNotOptimize(store.flush());
}
BENCHMARK(BM_FlushUnchanged);

}  // namespace

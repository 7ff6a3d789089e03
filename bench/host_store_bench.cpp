// One settings-store read and one write through the desktop Java host's HostPreferences (a real VM in this
// process, the calls through JNI as under the natives), against the same on the library's own file store.
// Both stores hold the game's fifty keys. The write is what a frame that changes a key pays: the set, then
// the end-of-frame hand-over (flushAsync: a snapshot for the writer thread on the file store; nothing on
// the host's side, where the put itself hands the value over and the host writes in the background).
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/BenchJvm.h"
#include "bench/StoreFill.h"
#include "engine/backends/jni/JniPreferences.h"
#include "engine/services/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

void fillWithTheSoundOff(stage::SettingsStore& store) {
    fillLikeTheGame(store);
    store.setBool("soundState", false);
    store.flush();
}

// The store of the kind the benchmark's argument names (0: the library's file, 1: the host's), on a fresh
// file; null with the reason when the host's cannot be had.
std::unique_ptr<stage::SettingsStore> makeStore(bool onHost, const fs::path& dir, std::string& why) {
    const std::string file = (dir / "shared_prefs" / "settings.xml").string();
    if (!onHost) return std::make_unique<stage::SettingsStore>(file);
    if (!benchjvm::openDesktopPreferences(file, why)) return nullptr;
    auto host = stage::JniPreferences::find();
    if (!host) {
        why = "no HostPreferences in " CAKE_HOST_JAR;
        return nullptr;
    }
    return std::make_unique<stage::SettingsStore>(file, std::move(host));
}

template <typename Body>
void onStore(benchmark::State& state, Body body) {
    char tmpl[] = "/tmp/host_store_bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = tmpl;
    {
        std::string why;
        auto store = makeStore(state.range(0) != 0, dir, why);
        if (!store) {
            state.SkipWithError(why.c_str());
        } else {
            fillWithTheSoundOff(*store);
            body(*store);
            if (!store->flush()) state.SkipWithError("flush failed");
        }
        state.SetLabel(state.range(0) ? "desktop Java host's HostPreferences" : "the library's file");
    }
    fs::remove_all(dir);
}

void BM_StoreRead(benchmark::State& state) {
    onStore(state, [&](stage::SettingsStore& store) {
        for (auto _ : state) benchmark::DoNotOptimize(store.getBool("soundState", true));
    });
}
BENCHMARK(BM_StoreRead)->Arg(0)->Arg(1)->UseRealTime();

void BM_StoreReadString(benchmark::State& state) {
    onStore(state, [&](stage::SettingsStore& store) {
        for (auto _ : state) benchmark::DoNotOptimize(store.getString("moregameName2", ""));
    });
}
BENCHMARK(BM_StoreReadString)->Arg(0)->Arg(1)->UseRealTime();

void BM_StoreWriteInAFrame(benchmark::State& state) {
    onStore(state, [&](stage::SettingsStore& store) {
        bool flag = false;
        for (auto _ : state) {
            flag = !flag;
            store.setBool("touchState", flag);
            store.flushAsync();
        }
    });
}
BENCHMARK(BM_StoreWriteInAFrame)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

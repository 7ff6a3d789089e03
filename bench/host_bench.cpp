// The C++ side of what the Java host interface costs: the same frame and touch work that GameNative.frame()
// and GameNative.touch() do, called directly (no JVM). bench/jni_host_bench.sh times the JNI side on the same
// surface and scene; the difference is what crossing JNI adds.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/backends/jni/HostBuild.h"
#include "engine/backends/jni/JniPlatform.h"
#include "engine/core/Engine.h"
#include "engine/core/NativeEntry.h"
#include "engine/platform/HostInput.h"

namespace {

// The game launched as a Java host does it, on a 1280 x 720 surface, and played into the main menu.
void startAtMainMenu() {
    stage::EngineConfig c;
    c.assetRoot = CAKE_ASSET_DIR;
    c.writableDir = (std::filesystem::temp_directory_path() / "cake_bench_host").string();
    std::filesystem::remove_all(c.writableDir);
    stage::Engine::start(c, stage::hostbuild::makePlatform(stage::Size(1280, 720)));
    stage_android_app_init(nullptr);
    std::string why;
    if (!stage::Engine::get().launchApplication(why)) return;
    for (int i = 0; i < 240; ++i) stage::Engine::get().runFrame();
}

// One frame with its software drawing, as frame() runs it.
void BM_HostRunFrame(benchmark::State& state) {
    startAtMainMenu();
    for (auto _ : state) benchmark::DoNotOptimize(stage::Engine::get().runFrame());
    stage::Engine::shutdown();
}
BENCHMARK(BM_HostRunFrame)->Unit(benchmark::kMicrosecond);

// One touch move in the main menu (its finger trail follows), as touch() delivers it.
void BM_HostTouchMove(benchmark::State& state) {
    startAtMainMenu();
    auto& input = stage::Engine::get().input();
    input.touch(stage::HostInput::Phase::Began, 0, {100, 600});
    float x = 100;
    for (auto _ : state) {
        x = x > 1200 ? 100 : x + 1;
        input.touch(stage::HostInput::Phase::Moved, 0, {x, 600});
    }
    input.touch(stage::HostInput::Phase::Ended, 0, {x, 600});
    stage::Engine::shutdown();
}
BENCHMARK(BM_HostTouchMove)->Unit(benchmark::kNanosecond);

}  // namespace

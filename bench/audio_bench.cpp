// The mixer's costs on the main thread: creating the backend (the device opens on its own thread) and the
// first play of each effect, announced at scene set-up or not. SDL's dummy driver stands in for a device.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backends/sdl/MixerAudio.h"

namespace {

std::vector<std::string> effectFiles() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(CAKE_ASSET_DIR) + "/sounds"))
        if (e.path().extension() == ".mp3" && e.path().filename() != "bg.mp3") out.push_back(e.path().string());
    return out;
}

stage::MixerAudio& mixer(const std::unique_ptr<stage::AudioBackend>& b) {
    return dynamic_cast<stage::MixerAudio&>(*b);
}

// What the launch waits for: only the call, not the device.
void BM_MixerCreate(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // a real driver can be named instead
    for (auto _ : state) {
        auto m = stage::MixerAudio::tryCreate();
        benchmark::DoNotOptimize(m.get());
        state.PauseTiming();
        mixer(m).waitUntilOpen(10);
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MixerCreate)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first play of an effect on a fresh device; arg 1: the scene announced its effects beforehand.
void BM_FirstEffectPlay(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // a real driver can be named instead
    const bool announced = state.range(0) != 0;
    const auto files = effectFiles();
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = stage::MixerAudio::tryCreate();
        mixer(m).waitUntilOpen(10);
        if (announced) {
            for (const auto& f : files) m->preloadEffect(f);
            mixer(m).waitUntilPreloaded(10);
        }
        state.ResumeTiming();
        m->playEffect(1, files[i++ % files.size()], false, 1, 0, 1);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstEffectPlay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(46);

}  // namespace

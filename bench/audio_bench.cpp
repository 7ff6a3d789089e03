// The sound backend's costs on the pack's files: creating the backend (the device opens on its own thread),
// the first play of each effect, announced at scene set-up or not, a play of a decoded effect while the
// music streams, and the CPU time that playing music with an effect over it takes per frame (every thread
// of the process, OpenAL's mixing thread too). OpenAL's null output, which mixes in real time, stands in for
// a device.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/backends/openal/OpenAlAudio.h"

namespace {

std::vector<std::string> effectFiles() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(CAKE_ASSET_DIR) + "/sounds"))
        if (e.path().extension() == ".mp3" && e.path().filename() != "bg.mp3") out.push_back(e.path().string());
    return out;
}

std::string musicFile() { return std::string(CAKE_ASSET_DIR) + "/sounds/bg.mp3"; }

struct OpenAl {
    static std::unique_ptr<stage::AudioBackend> create() {
        setenv("ALSOFT_DRIVERS", "null", 0);  // a real driver can be named instead
        // As the engine's file reading does it: the whole file into memory.
        return stage::OpenAlAudio::tryCreate([](const std::string& path) -> std::optional<std::string> {
            std::ifstream in(path, std::ios::binary);
            if (!in) return std::nullopt;
            std::ostringstream s;
            s << in.rdbuf();
            return s.str();
        });
    }
    static void waitOpen(stage::AudioBackend& b) { dynamic_cast<stage::OpenAlAudio&>(b).waitUntilOpen(10); }
    static void waitDecoded(stage::AudioBackend& b) { dynamic_cast<stage::OpenAlAudio&>(b).waitUntilIdle(10); }
};

// What the launch waits for: only the call, not the device.
template <class B>
void BM_Create(benchmark::State& state) {
    for (auto _ : state) {
        auto m = B::create();
        benchmark::DoNotOptimize(m.get());
        state.PauseTiming();
        B::waitOpen(*m);
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Create<OpenAl>)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first play of an effect on a fresh device, on the caller's thread; arg 1: the scene announced its
// effects beforehand. (An effect not announced is handed to the backend's thread, which starts it once decoded.)
template <class B>
void BM_FirstEffectPlay(benchmark::State& state) {
    const bool announced = state.range(0) != 0;
    const auto files = effectFiles();
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = B::create();
        B::waitOpen(*m);
        if (announced) {
            for (const auto& f : files) m->preloadEffect(f);
            B::waitDecoded(*m);
        }
        state.ResumeTiming();
        m->playEffect(1, files[i++ % files.size()], false, 1, 0, 1);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstEffectPlay<OpenAl>)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(46);

// From the play of an effect not announced until it sounds: the caller's call plus the backend's thread's
// reading, decoding and starting.
void BM_FirstEffectPlayUntilStarted(benchmark::State& state) {
    const auto files = effectFiles();
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = OpenAl::create();
        OpenAl::waitOpen(*m);
        state.ResumeTiming();
        m->playEffect(1, files[i++ % files.size()], false, 1, 0, 1);
        OpenAl::waitDecoded(*m);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstEffectPlayUntilStarted)->Unit(benchmark::kMicrosecond)->Iterations(46);

// A play of a decoded effect while the music streams: what a frame that plays a sound spends on it.
template <class B>
void BM_PlayDecoded(benchmark::State& state) {
    const auto files = effectFiles();
    auto m = B::create();
    B::waitOpen(*m);
    for (const auto& f : files) m->preloadEffect(f);
    m->playMusic(musicFile(), true);
    B::waitDecoded(*m);
    unsigned id = 0;
    for (auto _ : state) {
        ++id;
        m->playEffect(id, files[id % files.size()], false, 1, 0, 1);
        if (id % 16 == 0) {
            state.PauseTiming();
            m->stopAllEffects();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PlayDecoded<OpenAl>)->Unit(benchmark::kMicrosecond)->Iterations(2000);

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The music with a looping effect over it, for one second of sound: the process's CPU time per frame (1/30 s).
template <class B>
void BM_SoundCpuPerFrame(benchmark::State& state) {
    const auto files = effectFiles();
    auto m = B::create();
    B::waitOpen(*m);
    m->preloadEffect(files.front());
    m->playMusic(musicFile(), true);
    B::waitDecoded(*m);
    m->playEffect(1, files.front(), true, 1, 0, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // settled
    for (auto _ : state) {
        const double before = cpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.SetIterationTime((cpuSeconds() - before) / 30);
    }
}
BENCHMARK(BM_SoundCpuPerFrame<OpenAl>)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace

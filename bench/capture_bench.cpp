// The frame in which the decoration's photo is taken, against the same scene's frame without a photo.
// "InFrame" compresses and writes the picture inside that frame (what headless runs do, for a fixed trace);
// "OnWorker" leaves both to the capture worker (a window or a Java host). The wait for the worker's result
// (and the frames run meanwhile) is outside the timing.
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/BenchEngine.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/render/Image.h"
#include "engine/render/software/Offscreen.h"
#include "engine/render/software/Renderer.h"
#include "engine/services/ScreenCapture.h"
#include "game/activities/CakeDecoration.h"
#include "game/common/Keys.h"

namespace {

enum class Photo { None, InFrame, OnWorker };

// The decoration of the third flavour, past its start: the cake and the girl's animations play.
stage::Director& startAtDecoration() {
    startBenchEngine();
    stage::Director& d = stage::Engine::get().director();
    cake::write(cake::keys::CakeSelection, 3);
    d.runWithScene(cake::GamePlaySceneCakeDecoration::createScene());
    for (int i = 0; i < 60; ++i) d.mainLoop();
    return d;
}

void photoFrame(benchmark::State& state, Photo photo) {
    stage::Director& d = startAtDecoration();
    stage::setCaptureWriting(photo == Photo::OnWorker ? stage::CaptureWriting::OnWorker
                                                      : stage::CaptureWriting::InFrame);
    bool done = false;
    for (auto _ : state) {
        if (photo != Photo::None) {
            done = false;
            stage::captureScreen(
                [&](bool ok, const std::string&) {
                    done = true;
                    if (!ok) state.SkipWithError("capture failed");
                },
                cake::GamePlaySceneCakeDecoration::kPhotoFile);
        }
        d.mainLoop();
        if (photo == Photo::None) continue;
        state.PauseTiming();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            d.mainLoop();
        }
        state.ResumeTiming();
    }
    stage::setCaptureWriting(stage::CaptureWriting::Automatic);
    stage::Engine::shutdown();
}

void BM_DecorationFrame_NoPhoto(benchmark::State& s) { photoFrame(s, Photo::None); }
BENCHMARK(BM_DecorationFrame_NoPhoto)->Unit(benchmark::kMicrosecond)->UseRealTime();
void BM_DecorationFrame_PhotoInFrame(benchmark::State& s) { photoFrame(s, Photo::InFrame); }
BENCHMARK(BM_DecorationFrame_PhotoInFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
void BM_DecorationFrame_PhotoOnWorker(benchmark::State& s) { photoFrame(s, Photo::OnWorker); }
BENCHMARK(BM_DecorationFrame_PhotoOnWorker)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The PNG of the same decoration frame, on 1 thread against 2, 4 and 8: the compression a photo waits for.
void BM_EncodePhotoPNG(benchmark::State& state) {
    startAtDecoration();
    stage::Renderer* r = stage::offscreenRenderer();
    if (!r || !r->renderFrame()) {
        state.SkipWithError("no frame");
        stage::Engine::shutdown();
        return;
    }
    const stage::Image frame = r->readPixels();
    size_t bytes = 0;
    for (auto _ : state) bytes = stage::encodePNG(frame, static_cast<unsigned>(state.range(0))).size();
    state.counters["bytes"] = static_cast<double>(bytes);
    stage::Engine::shutdown();
}
BENCHMARK(BM_EncodePhotoPNG)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

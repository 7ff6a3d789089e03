// The pack read from the folder, from a stored zip and from a deflated zip of it, side by side in one run
// (bench/archive_bench.sh runs them repeated and interleaved, and prints medians, spread and ratios):
//  - "ProcessLaunch": `cakegame run` of a one-frame script as a whole process, from exec to exit, with
//    --assets naming the source (so it holds the option's check and the archive's opening);
//  - "Launch": the same inside this process: the engine started on the pack (an archive opened and its
//    directory indexed), the native entry and the launch handler, and the first frame with every image of
//    it decoded: what a host does from configure to the first picture;
//  - "ColdScenes": all eight scenes built one after the other from nothing cached (the pack opened anew, no
//    scene file read, no image decoded), every image decoded and ready to draw.
// Both sides do the same work: the same files through the same readers, only the source differs. The zips
// are written at run time from the bundled pack into a temporary folder (never committed).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/GameScenes.h"
#include "engine/backends/headless/HeadlessPlatform.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/NativeEntry.h"
#include "engine/core/TextureCache.h"
#include "engine/timeline/SceneReader.h"
#include "tests/support/ZipBuilder.h"

namespace {

namespace fs = std::filesystem;

// The folder of the archives, made at first use and removed at exit.
const fs::path& archiveDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("cake_archive_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        for (bool deflate : {false, true}) {
            testing_support::ZipBuilder zip;
            zip.addFolder(CAKE_ASSET_DIR, "", deflate);
            zip.write(d / (deflate ? "deflated.zip" : "stored.zip"));
        }
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(archiveDir(), ec);
        });
        return d;
    }();
    return dir;
}

enum class Pack { Folder, Stored, Deflated };

std::string packOf(Pack p) {
    switch (p) {
        case Pack::Folder: return CAKE_ASSET_DIR;
        case Pack::Stored: return (archiveDir() / "stored.zip").string();
        case Pack::Deflated: return (archiveDir() / "deflated.zip").string();
    }
    return "";
}

void startEngine(const std::string& pack) {
    stage::EngineConfig c;
    c.assetRoot = pack;
    c.writableDir = (fs::temp_directory_path() / ("cake_archive_bench_data_" + std::to_string(::getpid()))).string();
    stage::Engine::start(c, std::make_unique<stage::HeadlessPlatform>(stage::Size(960, 640)));
}

void processLaunch(benchmark::State& state, Pack p) {
    const std::string pack = packOf(p);
    const fs::path script = archiveDir() / "one-frame.txt";
    if (!fs::exists(script)) std::ofstream(script) << "frames 1\n";
    const std::string data = (archiveDir() / "data").string();
    const std::string bin = CAKEGAME_BIN;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(data, ec);
        state.ResumeTiming();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1), ::dup2(null, 2);
            ::execl(bin.c_str(), bin.c_str(), "run", script.c_str(), "--assets", pack.c_str(), "--data", data.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cakegame run failed");
            break;
        }
    }
}

void launch(benchmark::State& state, Pack p) {
    const std::string pack = packOf(p);
    stage::setLogQuiet(true);
    for (auto _ : state) {
        startEngine(pack);
        stage_android_app_init(nullptr);
        std::string why;
        if (!stage::Engine::get().launchApplication(why)) state.SkipWithError(why.c_str());
        stage::Engine::get().runFrame();
        stage::Engine::get().textures().finishDecoding();
        state.PauseTiming();
        stage::Engine::shutdown();
        state.ResumeTiming();
    }
}

void coldScenes(benchmark::State& state, Pack p) {
    stage::setLogQuiet(true);
    startEngine(packOf(p));
    stage_android_app_init(nullptr);
    std::string why;
    if (!stage::Engine::get().launchApplication(why)) state.SkipWithError(why.c_str());
    stage::Director& d = stage::Engine::get().director();
    stage::TextureCache& textures = stage::Engine::get().textures();
    for (auto _ : state) {
        state.PauseTiming();
        d.reset();
        stage::SceneReader::clearCache();
        textures.removeAllTextures();
        state.ResumeTiming();
        stage::Engine::get().files().reloadAssets();
        for (const GameScene& s : kGameScenes) {
            d.reset();
            d.runWithScene(s.make());
            textures.finishDecoding();
        }
    }
    stage::Engine::shutdown();
}

[[maybe_unused]] const bool registered = [] {
    for (auto [p, label] :
         {std::pair{Pack::Folder, "Folder"}, {Pack::Stored, "StoredZip"}, {Pack::Deflated, "DeflatedZip"}}) {
        benchmark::RegisterBenchmark((std::string("BM_PackProcessLaunch/") + label).c_str(),
                                     [p = p](benchmark::State& st) { processLaunch(st, p); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_PackLaunch/") + label).c_str(),
                                     [p = p](benchmark::State& st) { launch(st, p); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_PackColdScenes/") + label).c_str(),
                                     [p = p](benchmark::State& st) { coldScenes(st, p); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace

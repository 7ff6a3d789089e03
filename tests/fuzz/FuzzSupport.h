// What the harnesses share: a private scratch folder, and an engine on it that draws headless.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/backends/headless/HeadlessPlatform.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/View.h"

namespace fuzz {

// One folder a process, removed at exit; libFuzzer may run several jobs side by side. In memory where the
// machine has it: the store syncs every write, which on a disk would make its harness crawl. Never freed, so
// the exit handler can still read it after static destructors have run.
inline const std::string& scratchDir() {
    static const std::string* dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        auto d = base / ("cake_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        auto* path = new std::string(d.string());
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchDir(), ec);
        });
        return path;
    }();
    return *dir;
}

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// An engine on the scratch folder. assetRoot: where file names resolve (the scratch folder by default,
// so a harness can put its input there under a pack name).
inline void startEngine(const std::string& assetRoot = scratchDir()) {
    stage::setLogQuiet(true);
    stage::trace::setSink({});
    stage::EngineConfig c;
    c.assetRoot = assetRoot;
    c.writableDir = scratchDir() + "/data";
    stage::Engine::start(c, std::make_unique<stage::HeadlessPlatform>(stage::Size(960, 640)));
    auto view = std::make_unique<stage::View>("fuzz", stage::Size(960, 640));
    view->setDesignResolutionSize(960, 640, stage::ResolutionPolicy::ExactFit);
    stage::Engine::get().director().setOpenGLView(std::move(view));
    stage::Engine::get().director().setAnimationInterval(1.0 / 30);
}

// scratch/pack: the bundled pack mirrored with real folders and a link for each file, so that an input file
// placed there finds the pack's images and particle files, while the harness never writes into the pack itself
// (a linked folder would take the input into the source tree).
inline std::string packWithLinks() {
    namespace fs = std::filesystem;
    const fs::path pack = scratchDir() + "/pack";
    const fs::path source = CAKE_ASSET_DIR;
    std::error_code ec;
    fs::create_directories(pack, ec);
    for (auto it = fs::recursive_directory_iterator(source, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path mirror = pack / fs::relative(it->path(), source, ec);
        if (it->is_directory(ec)) fs::create_directories(mirror, ec);
        else if (!fs::exists(mirror, ec)) fs::create_symlink(it->path(), mirror, ec);
    }
    return pack.string();
}

// A harness whose input is a pack file: the input written as `name` in the linked pack (made on the first
// run), and a fresh engine on that pack.
inline void startEngineOnInput(const std::string& name, const uint8_t* data, size_t size) {
    static const std::string pack = packWithLinks();
    writeFile(pack + "/" + name, data, size);
    startEngine(pack);
}

inline void frames(int n) {
    for (int i = 0; i < n; ++i) stage::Engine::get().director().mainLoop();
}

}  // namespace fuzz

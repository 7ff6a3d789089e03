#include "tools/cakegame/Host.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "engine/backends/headless/HeadlessPlatform.h"
#include "engine/backends/sdl/SdlPlatform.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/AssetSource.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/MainQueue.h"
#include "engine/platform/HostInput.h"
#include "engine/core/NativeEntry.h"
#include "engine/scene/Scene.h"
#include "engine/services/SettingsStore.h"
#include "engine/services/StoreLock.h"
#include "engine/services/StoreTrace.h"
#include "game/common/BuildSettings.h"
#include "tools/cakegame/InstallLayout.h"

namespace cakegame {

using namespace stage;

Host::Host(Options options, bool window) : options_(std::move(options)), window_(window) {}

Host::~Host() {
    // After the game ended itself the exit line is the trace's last, as when the process ended there.
    if (ended_) trace::setSink({});
    Engine::shutdown();
    if (ownsData_) {
        std::error_code ec;
        std::filesystem::remove_all(options_.data, ec);
    }
    // A full disk or a size limit: the run itself went on, but its trace is not whole, which the user must know.
    if (!trace_.close())
        std::fprintf(stderr, "cakegame: the trace %s could not be written whole (--verbose says why)\n",
                     options_.trace.c_str());
}

bool Host::launch(std::string& error) {
    setLogQuiet(!options_.verbose);
    if (options_.assets.empty()) options_.assets = bundledAssetDir();
    if (!options_.source) {
        std::string why;
        options_.source = openAssetSource(options_.assets, why);
        if (!options_.source) {
            error = "asset pack " + options_.assets + ": " + why;
            return false;
        }
    }
    if (options_.data.empty()) {
        options_.data = defaultDataDir(window_);
        ownsData_ = !window_;
    }
    for (auto& [name, value] : options_.settings) cake::buildSettings().set(name, value);
    // One game per data folder: a second would write the same store. Asked before anything opens (a
    // window), and again of the store itself, which holds the lock from then on.
    auto refuse = [&](long pid) {
        storeBusy_ = true;
        error = "the data folder " + options_.data + " is in use by another game" +
                (pid > 0 ? " (process " + std::to_string(pid) + ")" : "") + ": its settings store is locked";
        return false;
    };
    if (StoreLock probe(SettingsStore::pathIn(options_.data)); probe.state() == StoreLock::State::Busy)
        return refuse(probe.holder());

    // In a window someone may follow the trace as it grows (tail -f, a test): each line goes out whole.
    if (!trace_.open(options_.trace, options_.traceAppend, window_, observer_)) {
        error = "cannot write the trace file " + options_.trace;
        return false;
    }
    trace::setClock(0, 0);

    EngineConfig config;
    config.assetRoot = options_.assets;
    config.assets = options_.source;
    config.writableDir = options_.data;
    // A window when asked for (headless by itself when none opens), else no window at all.
    const Size screen(static_cast<float>(options_.screenW), static_cast<float>(options_.screenH));
    std::unique_ptr<Platform> platform;
    if (window_) platform = std::make_unique<SdlPlatform>(screen, "Cake Bakery");
    else platform = std::make_unique<HeadlessPlatform>(screen);
    config.hostPreferences = hostPreferences_;
    Engine::start(config, std::move(platform));
    if (Engine::get().store().heldElsewhere()) return refuse(Engine::get().store().lockHolder());
    traceStoreWrites(Engine::get().store());

    // As the device does: the library-load hook, then the surface attributes, then the launch.
    stage_android_app_init(nullptr);
    return Engine::get().launchApplication(error);
}

bool Host::interactive() const { return Engine::running() && Engine::get().platform().interactive(); }

bool Host::frames(int n) {
    for (int i = 0; i < n; ++i)
        if (!Engine::get().runFrame()) return false;
    return true;
}

// The host's screen pixels are the view's.
void Host::touch(EventDispatcher::TouchPhase phase, Vec2 design, int pointer) {
    Engine::get().input().touch(phase, pointer, Engine::get().director().convertToUI(design));
}

// With 4 steps from x = 0 to x = 100 the moves land on 25, 50, 75 and 100, so the last one is
// already at the end point when the touch lifts. With 0 steps the touch goes down and up with no
// move or frame between.
void Host::drag(Vec2 from, Vec2 to, int steps, bool cancel) {
    touch(EventDispatcher::TouchPhase::Began, from);
    for (int i = 1; i <= steps; ++i) {
        touch(EventDispatcher::TouchPhase::Moved,
              from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        frames(1);
    }
    touch(cancel ? EventDispatcher::TouchPhase::Cancelled : EventDispatcher::TouchPhase::Ended, to);
}

void Host::key(int code) { Engine::get().input().keyReleased(code); }

void Host::background() { Engine::get().enterBackground(); }

void Host::foreground() { Engine::get().enterForeground(); }

void Host::accel(double x, double y, double z) {
    Engine::get().input().acceleration(x, y, z, Engine::get().director().gameTime());
}

// Fractions of a millisecond are cut off: 0.2507 s becomes 250 ms.
bool Host::netWait(double seconds) {
    auto ms = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    return mainQueue().waitIdle(ms);
}

// For "a/b", "a" may sit at any depth in the scene, but "b" must be a direct child of that "a";
// there is no second try with another "a". A leading, trailing or doubled slash gives an empty
// name and so null.
Node* Host::findNode(const std::string& path) const {
    Node* scene = Engine::get().director().runningScene();
    if (!scene || path.empty()) return nullptr;
    size_t start = 0;
    Node* n = nullptr;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string name = path.substr(start, slash - start);
        if (name.empty()) return nullptr;
        n = n ? n->getChildByName(name) : scene->findDescendant(name);
        if (!n) return nullptr;
        start = slash + 1;
        if (slash == path.size()) break;
    }
    return n;
}

Vec2 Host::worldCentre(const Node& node) { return node.worldBoundingBox().center(); }

void Host::traceExit(int code) { trace::emit("exit", {{"code", code}}); }

// Only sets a flag, which the destructor reads to silence the trace before shutdown.
void Host::gameEnded() { ended_ = true; }

}  // namespace cakegame

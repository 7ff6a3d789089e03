/*
 * Builds, drives and tears down the one engine of the process. start constructs the services
 * inside a single Services object, and the accessors return references into it, so those hold
 * until shutdown. A host launches the application, then calls runFrame until it returns false;
 * background, foreground and resize calls come between frames. Shutdown is ordered so that game
 * code still finds its services while its hooks and late results run.
 */
#include "engine/core/Engine.h"

#include <cstdlib>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/LogLimit.h"
#include "engine/base/PixelSize.h"
#include "engine/base/Trace.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/MainQueue.h"
#include "engine/core/Scheduler.h"
#include "engine/core/TextureCache.h"
#include "engine/core/View.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/HostInput.h"
#include "engine/services/AudioEngine.h"
#include "engine/services/HostPreferences.h"
#include "engine/services/HttpClient.h"
#include "engine/services/SettingsStore.h"
#include "engine/timeline/SceneReader.h"

namespace stage {

namespace {
Engine* g_engine = nullptr;
}

// Declaration order is construction order; destruction runs backwards, so the director (which releases
// the scenes, whose nodes reach the scheduler and dispatcher) goes first.
struct Engine::Services {
    std::unique_ptr<Platform> platform;  // first made, last gone: the window outlives what draws into it
    FileUtils files;
    SettingsStore store;
    Scheduler scheduler;
    EventDispatcher events;
    TextureCache textures;
    // Audio and http are pointers because start fills them in after construction: audio needs the
    // finished files and platform.
    std::unique_ptr<AudioEngine> audio;
    std::unique_ptr<HttpClient> http;
    HostInput input;
    Director director;

    // The store's path comes from files, so files must stay declared before store.
    Services(const EngineConfig& c, std::unique_ptr<Platform> p)
        : platform(std::move(p)),
          files(c.assetRoot, c.writableDir, c.assets),
          store(SettingsStore::pathIn(files.writablePath()), c.hostPreferences ? c.hostPreferences() : nullptr),
          textures(files) {}
};

Engine::Engine(EngineConfig config) : config_(std::move(config)) {}

Engine::~Engine() = default;

void Engine::start(const EngineConfig& config, std::unique_ptr<Platform> platform) {
    if (!platform) {
        STAGE_LOGE("ENGINE", "started without a platform");
        std::abort();
    }
    // Starting over a running engine shuts the old one down first, so its hooks run and its store
    // is written before the new services open theirs.
    if (g_engine) shutdown();
    trace::setClock(0, 0);  // a new engine starts at frame 0, whatever the last one reached
    g_engine = new Engine(config);
    // While Services is being built, running() is already true but services_ is still null, so no
    // service constructor may reach another service through Engine::get().
    g_engine->services_ = std::make_unique<Services>(config, std::move(platform));
    Services& s = *g_engine->services_;
    s.audio = std::make_unique<AudioEngine>(s.files, s.platform->createAudio());
    s.http = std::make_unique<HttpClient>(stage::mainQueue());
    s.director.setOpenGLView(std::make_unique<View>("thisGame", s.platform->surfaceSize()));
}

void Engine::shutdown() {
    if (!g_engine) return;
    Engine* e = g_engine;
    for (auto it = e->shutdownHooks_.rbegin(); it != e->shutdownHooks_.rend(); ++it) (*it)();
    e->shutdownHooks_.clear();
    e->services_->input.clear();
    e->services_->director.reset();
    e->services_->http.reset();  // joins the workers; nothing more is posted
    stage::mainQueue().drain();  // results posted for objects that are gone are dropped by their owners
    // Comes after the hooks and the drain, so settings changed by either are still written.
    e->saveStore();
    e->services_->scheduler.clear();
    e->services_->events.clear();
    SceneReader::clearCache();
    g_engine = nullptr;  // services see the engine gone while they are destroyed
    delete e;
}

bool Engine::running() { return g_engine != nullptr; }

Engine& Engine::get() {
    if (!g_engine) {
        STAGE_LOGE("ENGINE", "engine used before start");
        std::abort();
    }
    return *g_engine;
}

Director& Engine::director() { return services_->director; }
FileUtils& Engine::files() { return services_->files; }
SettingsStore& Engine::store() { return services_->store; }
AudioEngine& Engine::audio() { return *services_->audio; }
EventDispatcher& Engine::events() { return services_->events; }
Scheduler& Engine::scheduler() { return services_->scheduler; }
TextureCache& Engine::textures() { return services_->textures; }
HttpClient& Engine::http() { return *services_->http; }
// The queue belongs to the process, not to Services, so it outlives each engine; shutdown drains
// it for that reason.
MainQueue& Engine::mainQueue() { return stage::mainQueue(); }
Platform& Engine::platform() { return *services_->platform; }
HostInput& Engine::input() { return services_->input; }

// The error text is set only when false is returned.
bool Engine::launchApplication(std::string& error) {
    Application* app = Application::getInstance();
    if (!app) {
        error = "the game created no application";
        return false;
    }
    app->initGLContextAttrs();
    if (!app->applicationDidFinishLaunching()) {
        error = "the game's launch failed";
        return false;
    }
    return true;
}

bool Engine::runFrame() {
    Director& d = director();
    if (d.isEnded()) return false;
    if (!platform().pumpInput()) {
        // Marking the director ended makes later calls stop at the first check, without pumping
        // input again.
        d.end();
        return false;
    }
    if (d.isEnded()) return false;  // the input ended the game
    d.mainLoop();
    platform().present();
    // The interval is in seconds, 1/60 unless the game sets another, and is read after the frame
    // so a change made during it counts at once.
    platform().pace(d.animationInterval());
    return !d.isEnded();
}

void Engine::enterBackground() {
    trace::emit("lifecycle", {{"state", "background"}});
    // The application goes first, so whatever its handler puts in the store is part of the write
    // that follows.
    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
    saveStore();
}

void Engine::enterForeground() {
    trace::emit("lifecycle", {{"state", "foreground"}});
    if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
}

void Engine::resizeSurface(Size pixels) {
    // Compared as floats, so that no size (NaN, a huge one) is ever cast to int out of range.
    const auto side = [](float v) { return v >= 1 && v <= float(kMaxSurfaceSide); };
    // One bad side rejects the whole size: 0x720 fails on its width, and neither platform nor view
    // changes.
    if (!side(pixels.width) || !side(pixels.height)) {
        STAGE_LOGW_LIMITED("ENGINE", "bad surface", "ignored a surface of %gx%g pixels: the last one is kept",
                           double(pixels.width), double(pixels.height));
        return;
    }
    platform().resize(pixels);
    if (View* v = director().openGLView()) v->setFrameSize(pixels);
}

void Engine::saveStore() { services_->store.flush(); }

// Hooks belong to the current engine and are dropped at its shutdown, so a later engine needs them
// registered again.
void Engine::atShutdown(std::function<void()> fn) { shutdownHooks_.push_back(std::move(fn)); }

}  // namespace stage

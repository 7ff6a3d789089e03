#include "engine/core/Engine.h"

#include <cstdlib>

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/backends/sdl/MixerAudio.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/MainQueue.h"
#include "engine/core/Scheduler.h"
#include "engine/core/TextureCache.h"
#include "engine/events/EventDispatcher.h"
#include "engine/services/AudioEngine.h"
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
    FileUtils files;
    SettingsStore store;
    Scheduler scheduler;
    EventDispatcher events;
    TextureCache textures;
    std::unique_ptr<AudioEngine> audio;
    std::unique_ptr<HttpClient> http;
    Director director;

    explicit Services(const EngineConfig& c)
        : files(c.assetRoot, c.writableDir),
          store(files.writablePath() + "shared_prefs/settings.xml"),
          textures(files) {}
};

Engine::Engine(const EngineConfig& config) : config_(config) {}

Engine::~Engine() = default;

void Engine::start(const EngineConfig& config) {
    if (g_engine) shutdown();
    trace::setClock(0, 0);  // a new engine starts at frame 0, whatever the last one reached
    g_engine = new Engine(config);
    g_engine->services_ = std::make_unique<Services>(config);
    // A window plays real sound when a device opens; otherwise, and always headless, the recording backend.
    std::unique_ptr<AudioBackend> backend = config.window ? MixerAudio::tryCreate() : nullptr;
    if (!backend) backend = std::make_unique<HeadlessAudio>();
    g_engine->services_->audio = std::make_unique<AudioEngine>(g_engine->services_->files, std::move(backend));
    g_engine->services_->http = std::make_unique<HttpClient>(stage::mainQueue());
}

void Engine::shutdown() {
    if (!g_engine) return;
    Engine* e = g_engine;
    for (auto it = e->shutdownHooks_.rbegin(); it != e->shutdownHooks_.rend(); ++it) (*it)();
    e->shutdownHooks_.clear();
    e->services_->director.reset();
    e->services_->http.reset();  // joins the workers; nothing more is posted
    stage::mainQueue().drain();  // results posted for objects that are gone are dropped by their owners
    e->services_->store.flush();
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
MainQueue& Engine::mainQueue() { return stage::mainQueue(); }

void Engine::atShutdown(std::function<void()> fn) { shutdownHooks_.push_back(std::move(fn)); }

}  // namespace stage

// The engine context: every engine-wide service lives here, so that a test can tear the whole engine down
// and build it again inside one process.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stage {

class AudioEngine;
class Director;
class EventDispatcher;
class FileUtils;
class HttpClient;
class MainQueue;
class Scheduler;
class SettingsStore;
class TextureCache;

struct EngineConfig {
    std::string assetRoot;    // the asset pack's folder
    std::string writableDir;  // DATA: the app's writable folder (settings, downloads, photos)
    int screenWidth = 960;    // the surface, in pixels
    int screenHeight = 640;
    bool window = false;      // true: SDL window, mixer audio (falls back to headless without a display)
};

class Engine {
public:
    static void start(const EngineConfig& config);
    static void shutdown();  // runs the atShutdown hooks (newest first), then destroys every service
    static bool running();
    static Engine& get();

    const EngineConfig& config() const { return config_; }
    Director& director();
    FileUtils& files();
    SettingsStore& store();
    AudioEngine& audio();
    EventDispatcher& events();
    Scheduler& scheduler();
    TextureCache& textures();
    HttpClient& http();
    MainQueue& mainQueue();

    // Process-wide game objects that live "until the process ends" register their reset here.
    void atShutdown(std::function<void()> fn);

    ~Engine();

private:
    explicit Engine(const EngineConfig& config);
    struct Services;
    EngineConfig config_;
    std::unique_ptr<Services> services_;
    std::vector<std::function<void()>> shutdownHooks_;
};

}  // namespace stage

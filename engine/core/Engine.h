// The engine context: every engine-wide service lives here, so that a test can tear the whole engine down
// and build it again inside one process.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/platform/Platform.h"

namespace stage {

class AssetSource;
class AudioEngine;
class Director;
class EventDispatcher;
class FileUtils;
class HostInput;
class HostPreferences;
class HttpClient;
class MainQueue;
class Scheduler;
class SettingsStore;
class TextureCache;

struct EngineConfig {
    std::string assetRoot;  // the asset pack: a folder, an archive, or a folder in one ("app.apk!/assets")
    std::shared_ptr<const AssetSource> assets;  // the pack already opened from assetRoot (else opened here)
    std::string writableDir;                    // DATA: the app's writable folder (settings, downloads, photos)
    // The host's own preference store, asked for once at start; none (or a null answer): the library keeps
    // the settings store in its own file.
    std::function<std::unique_ptr<HostPreferences>()> hostPreferences;
};

class Engine {
public:
    // Every service over the platform the host made (it must not be null), and the view of the platform's
    // surface size.
    static void start(const EngineConfig& config, std::unique_ptr<Platform> platform);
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
    Platform& platform();
    HostInput& input();

    // The game's application (made by the native entry): surface attributes, then the launch handler.
    // False with the reason when there is no application or its launch failed.
    bool launchApplication(std::string& error);

    // One frame as every host runs it: the platform's input, the director's frame, the platform draws and
    // paces. False once the game has ended (or the window was closed), and then it runs nothing.
    bool runFrame();

    // The host's lifecycle calls: traced, handed to the application, and the store written on background.
    void enterBackground();
    void enterForeground();
    // The surface has a new size in pixels: the view follows (touches and drawing map through it).
    void resizeSurface(Size pixels);

    // Writes the settings store back now: on background, at exit and at shutdown. The one place those go
    // through, so the way they wait for the file can change in one spot.
    void saveStore();

    // Process-wide game objects that live "until the process ends" register their reset here.
    void atShutdown(std::function<void()> fn);

    ~Engine();

private:
    explicit Engine(EngineConfig config);
    struct Services;
    EngineConfig config_;
    std::unique_ptr<Services> services_;
    std::vector<std::function<void()>> shutdownHooks_;
};

}  // namespace stage

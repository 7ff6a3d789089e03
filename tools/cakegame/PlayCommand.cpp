// cakegame play: the game in a desktop window, with the player's own keys (F11 full screen, F5 reload),
// --start and --record. Without a display it shows what the game does headless instead.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/backends/sdl/SdlPlatform.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Process.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ScriptRecorder.h"
#include "tools/cakegame/Commands.h"
#include "tools/cakegame/GameEnd.h"
#include "tools/cakegame/Host.h"
#include "tools/cakegame/StartScene.h"

namespace cakegame {

namespace {

// The picture the window shows as its icon.
constexpr const char* kIcon = "art/loading/cake.png";

// The options a replay needs to see what the play saw, as they would be typed.
std::string replayArgs(const Options& o) {
    std::string args;
    if (!o.start.empty()) args += " --start " + o.start;
    for (const auto& [name, value] : o.settings)
        args.append(" --set ").append(stage::ScriptRecorder::shellWord(std::string(name).append("=").append(value)));
    if (!o.assets.empty()) args += " --assets " + stage::ScriptRecorder::shellWord(o.assets);
    return args;
}

// What the window reports beside the game's input: the recorder, if any, and F5.
class Player : public stage::WindowObserver {
public:
    explicit Player(stage::ScriptRecorder* recorder) : recorder_(recorder) {}
    void touch(stage::EventDispatcher::TouchPhase phase, int pointer, stage::Vec2 design) override {
        if (recorder_) recorder_->touch(phase, pointer, design);
    }
    void key(int code) override {
        if (recorder_) recorder_->key(code);
    }
    void lifecycle(bool background) override {
        if (recorder_) recorder_->lifecycle(background);
    }
    void reload() override { reloadAsked_ = true; }
    bool takeReload() { return std::exchange(reloadAsked_, false); }

private:
    stage::ScriptRecorder* recorder_;
    bool reloadAsked_ = false;
};

}  // namespace

int playCommand(const Options& options) {
    bool windowed = stage::displayAvailable();
    Options o = options;
    if (!o.record.empty() && !windowed) {
        std::fprintf(stderr, "cakegame play: --record needs a window (no display here)\n");
        return 2;
    }
    // A recording starts from a fresh store, as its replay by `run` does, unless a folder is named.
    std::string tempData;
    if (!o.record.empty() && o.data.empty()) o.data = tempData = defaultDataDir(false);
    if (!windowed && o.trace.empty()) o.trace = "-";

    stage::ScriptRecorder recorder;
    Player player(o.record.empty() ? nullptr : &recorder);
    int status = 0;
    {
        GameEndCatcher catcher;
        Host host(o, windowed);
        try {
            std::string why;
            if (!host.launch(why)) {
                std::fprintf(stderr, "cakegame play: %s\n", why.c_str());
                status = host.storeBusy() ? 2 : 1;
            } else if (!o.start.empty() && !startScene(o.start, why)) {
                std::fprintf(stderr, "cakegame play: %s\n", why.c_str());
                status = 2;
            } else if (host.interactive()) {
                auto* window = dynamic_cast<stage::SdlPlatform*>(&stage::Engine::get().platform());
                if (window) {
                    window->setObserver(&player);
                    if (auto png = stage::Engine::get().files().readFile(kIcon)) window->setIcon(*png, kIcon);
                }
                // A named data folder held a store of its own: the replay needs the same one to start from.
                std::string note;
                if (!o.record.empty() && tempData.empty())
                    note = "the play started from the store in " + o.data + "; replay with --data on a copy of it";
                if (!o.record.empty() && !recorder.open(o.record, "cakegame play", replayArgs(o), note, why)) {
                    std::fprintf(stderr, "cakegame play: %s\n", why.c_str());
                    status = 2;
                } else {
                    while (host.frames(1)) {
                        recorder.frameDone();
                        if (player.takeReload() && !reloadScene(why))
                            std::fprintf(stderr, "cakegame play: reload: %s\n", why.c_str());
                    }
                    recorder.finish();
                    host.traceExit(0);
                }
                if (window) window->setObserver(nullptr);
            } else {
                // No display: show what the game does headless, through the loading screen into the main menu.
                std::fprintf(stderr, "cakegame play: no display; running the game headless for 8 s (trace below)\n");
                host.frames(8 * 30);
                host.traceExit(0);
            }
        } catch (const stage::GameEnded& e) {
            // The frame in which the game ended did not come back; its replay must run it too.
            recorder.finish(1);
            host.gameEnded();
            status = e.code;
        }
    }
    if (!tempData.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempData, ec);
    }
    return status;
}

}  // namespace cakegame

#include "engine/backends/sdl/SdlPlatform.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "engine/backends/openal/OpenAlAudio.h"
#include "engine/base/Log.h"

namespace stage {

SdlPlatform::SdlPlatform(Size surface, const std::string& title) : HeadlessPlatform(surface) {
    window_.open(static_cast<int>(surface.width), static_cast<int>(surface.height), title);
}

bool SdlPlatform::pumpInput() { return window_.isOpen() ? window_.pumpEvents() : true; }

void SdlPlatform::present() {
    if (!window_.isOpen()) return;
    window_.present();
    // A mark for the start-up benchmark, which times launch to the first frame on screen.
    if (!presentedOnce_) STAGE_LOGD("WINDOW", "first frame presented");
    presentedOnce_ = true;
}

void SdlPlatform::pace(double frameSeconds) {
    if (window_.isOpen()) window_.pace(frameSeconds);
}

std::unique_ptr<AudioBackend> SdlPlatform::createAudio() {
    std::unique_ptr<AudioBackend> real = window_.isOpen() ? OpenAlAudio::tryCreate() : nullptr;
    return real ? std::move(real) : HeadlessPlatform::createAudio();
}

bool SdlPlatform::openURL(const std::string& url) {
    // Only web addresses go to the user's browser, and never through a shell.
    if (!window_.isOpen() || (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)) return false;
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // Waited for aside, so that each link opened does not leave a dead child behind for the game's life.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace stage

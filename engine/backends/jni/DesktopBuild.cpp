#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/backends/jni/HostBuild.h"
#include "engine/backends/jni/JniPlatform.h"
#include "engine/backends/openal/OpenAlAudio.h"
#include "engine/platform/HostOptions.h"
#include "engine/platform/UserDataDir.h"
#include "engine/render/software/Offscreen.h"
#include "engine/render/software/Renderer.h"

namespace stage::hostbuild {

namespace {

FrameRenderer* software() { return offscreenRenderer(); }

std::unique_ptr<AudioBackend> sound() {
    // The host's sound device through OpenAL; only when this process has taken it already, the calls are
    // recorded as headless.
    std::unique_ptr<AudioBackend> real = OpenAlAudio::tryCreate();
    return real ? std::move(real) : std::make_unique<HeadlessAudio>();
}

}  // namespace

void startLog() {}  // standard error

bool completePaths(HostOptions& options, std::string&) {
    if (options.assets.empty()) options.assets = CAKE_ASSET_DIR;
    if (options.data.empty()) options.data = perUserDataDir();
    return true;
}

std::unique_ptr<JniPlatform> makePlatform(Size surface) {
    return std::make_unique<JniPlatform>(surface, software, sound);
}

}  // namespace stage::hostbuild

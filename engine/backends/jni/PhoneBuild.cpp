#include "engine/backends/jni/HostBuild.h"
#include "engine/backends/jni/JniPlatform.h"
#include "engine/backends/openal/OpenAlAudio.h"
#include "engine/base/Log.h"
#include "engine/platform/HostOptions.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace stage::hostbuild {

namespace {

#ifdef __ANDROID__
void toSystemLog(LogLevel level, const char* tag, const char* message) {
    static constexpr int kPriority[] = {ANDROID_LOG_DEBUG, ANDROID_LOG_INFO, ANDROID_LOG_WARN, ANDROID_LOG_ERROR};
    __android_log_write(kPriority[static_cast<int>(level)], tag, message);
}
#endif

// The phone's sound device through OpenAL; silent when it cannot be had.
std::unique_ptr<AudioBackend> sound() { return OpenAlAudio::tryCreate(); }

}  // namespace

void startLog() {
#ifdef __ANDROID__
    setLogSink(toSystemLog);
#endif
}

bool completePaths(HostOptions& options, std::string& why) {
    // No folder of the build machine and no guess: the host knows where its pack and its private folder are.
    if (options.assets.empty() || options.data.empty()) {
        why = "--assets and --data are required (the asset pack and the app's data folder)";
        return false;
    }
    return true;
}

std::unique_ptr<JniPlatform> makePlatform(Size surface) {
    // No software renderer: the host's GLES 2 context draws.
    return std::make_unique<JniPlatform>(surface, nullptr, sound);
}

}  // namespace stage::hostbuild

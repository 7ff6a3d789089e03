// libcakegame.so's door: the library-load hook and the natives of org.sweetbakery.cakegame.GameNative.
// JNI_OnLoad registers the VM and the class loader of GameNative with the Java bridge, calls the game's
// native entry and binds the natives (they are also exported by their JNI names, so a class loaded some
// other way still links). The engine starts at the first surface; from then on every native but configure
// runs on that one rendering thread. Nothing thrown inside the game crosses back into the VM, and when the
// game ends itself the library reports the status instead of ending the process.
#include <jni.h>

#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/backends/jni/HostBuild.h"
#include "engine/backends/jni/JniPlatform.h"
#include "engine/backends/jni/JniPreferences.h"
#include "engine/base/Log.h"
#include "engine/base/LogLimit.h"
#include "engine/base/PixelSize.h"
#include "engine/base/Trace.h"
#include "engine/core/AssetSource.h"
#include "engine/core/Engine.h"
#include "engine/core/NativeEntry.h"
#include "engine/core/Process.h"
#include "engine/platform/HostInput.h"
#include "engine/platform/HostOptions.h"
#include "engine/platform/HostRecording.h"
#include "engine/platform/Jni.h"
#include "engine/services/SettingsStore.h"
#include "engine/services/StoreTrace.h"

namespace {

using stage::Engine;

constexpr const char* kTag = "GameNative";
constexpr const char* kGameNative = "org/sweetbakery/cakegame/GameNative";
constexpr jint kRunning = -1;

// Everything the natives share. One lock: configure may come from any thread, and a host that breaks the
// one-thread rule gets refused calls rather than a race.
struct HostState {
    std::mutex mutex;
    stage::HostOptions options;
    std::shared_ptr<const stage::AssetSource> pack;  // opened by configure from --assets
    bool started = false;
    jint exitStatus = kRunning;
    std::thread::id renderThread;
    stage::trace::File trace;
    stage::HostRecording recording;
    bool refusalLogged = false;  // why the game cannot start, said once
};
HostState g;

// The game is over: nothing after the exit line reaches the trace, the engine goes, the status stays.
void finish(jint code) {
    g.exitStatus = code;
    g.trace.close();
    g.recording.finish();
    if (Engine::running()) Engine::shutdown();
}

// The game ends other than by the exit dialog's "yes" (which traces its exit line and keeps the store itself):
// the exit line, the store kept, the status.
void endWith(jint code) {
    stage::trace::emit("exit", {{"code", code}});
    if (Engine::running()) Engine::get().saveStore();
    finish(code);
}

// Runs game code for a native. The exit dialog's "yes" arrives as GameEnded; anything else thrown is a
// fault that must not unwind into the VM: it is logged and ends the game with status 1.
template <typename F>
void guarded(const char* what, F&& body) {
    try {
        body();
    } catch (const stage::GameEnded& e) {
        finish(e.code);
    } catch (const std::exception& e) {
        STAGE_LOGE(kTag, "%s: the game failed: %s", what, e.what());
        endWith(1);
    } catch (...) {
        STAGE_LOGE(kTag, "%s: the game failed", what);
        endWith(1);
    }
}

// True when the game runs and this is its rendering thread; otherwise the call is refused with a log line.
bool onRenderThread(const char* what) {
    if (!g.started || g.exitStatus != kRunning) return false;
    if (std::this_thread::get_id() != g.renderThread) {
        STAGE_LOGE_LIMITED(kTag, what, "%s called off the rendering thread: ignored", what);
        return false;
    }
    return true;
}

// Before the first surface: the options so far with what the build fills in. False (the reason logged once)
// where this build needs a configure that has not been accepted.
bool startOptions(const char* what, stage::HostOptions& o) {
    o = g.options;
    std::string why;
    if (stage::hostbuild::completePaths(o, why)) return true;
    if (!g.refusalLogged) STAGE_LOGE(kTag, "%s: no accepted configure: %s", what, why.c_str());
    g.refusalLogged = true;
    return false;
}

// The first surface: the engine starts at its size, then the surface attributes and the launch handler.
void start(int width, int height, const stage::HostOptions& o) {
    stage::setLogQuiet(!o.verbose);
    stage::trace::setClock(0, 0);
    stage::EngineConfig config;
    config.assetRoot = o.assets;
    config.assets = g.pack;
    config.writableDir = o.data;
    config.hostPreferences = stage::JniPreferences::find;  // the host's own store when it has one
    Engine::start(config,
                  stage::hostbuild::makePlatform(stage::Size(static_cast<float>(width), static_cast<float>(height))));
    stage::traceStoreWrites(Engine::get().store());
    STAGE_LOGD("SettingsStore", "%s", Engine::get().store().describe().c_str());
    stage::endGameByThrowing();  // under a Java host the library never ends the process itself
    g.started = true;
    g.renderThread = std::this_thread::get_id();
    guarded("surfaceChanged", [] {
        std::string why;
        if (!Engine::get().launchApplication(why)) {
            STAGE_LOGE(kTag, "%s", why.c_str());
            finish(1);
        }
    });
}

stage::HostInput::Phase phaseOf(jint action, bool& known) {
    using Phase = stage::HostInput::Phase;
    known = true;
    switch (action) {
        case 0:                       // ACTION_DOWN
        case 5: return Phase::Began;  // ACTION_POINTER_DOWN
        case 1:                       // ACTION_UP
        case 6: return Phase::Ended;  // ACTION_POINTER_UP
        case 2: return Phase::Moved;
        case 3: return Phase::Cancelled;
        default: known = false; return Phase::Cancelled;
    }
}

// Android's key codes to the engine's: back and backspace have numbers of their own, others pass through.
int engineKey(jint androidKey) {
    switch (androidKey) {
        case 4: return 6;   // KEYCODE_BACK
        case 67: return 7;  // KEYCODE_DEL
        default: return androidKey;
    }
}

// One entry of the table RegisterNatives binds. jni.h declares the name and signature as char*, though the
// VM only reads them.
template <typename Fn>
JNINativeMethod native(const char* name, const char* signature, Fn* fn) {
    return {const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(fn)};
}

stage::JniPlatform* platform() { return dynamic_cast<stage::JniPlatform*>(&Engine::get().platform()); }

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_org_sweetbakery_cakegame_GameNative_configure(JNIEnv* env, jclass cls,
                                                                          jobjectArray options) {
    std::vector<std::string> args;
    const jsize n = options ? env->GetArrayLength(options) : 0;
    jsize missing = -1;  // a null element is no option at all, not an empty one
    for (jsize i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(options, i));
        if (!s && missing < 0) missing = i;
        args.push_back(stage::Jni::jstringToUtf8(env, s));
        if (s) env->DeleteLocalRef(s);
    }
    if (missing >= 0) {
        STAGE_LOGE(kTag, "configure: option %d is null", static_cast<int>(missing));
        return 2;
    }
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.started) {
        STAGE_LOGE_LIMITED(kTag, "late configure", "configure after the first surface: ignored");
        return 2;
    }
    // Not once the game runs: the rendering thread may be looking a host class up through the loader now.
    stage::Jni::useClassLoaderOf(env, cls);
    stage::HostOptions parsed;
    std::string error;
    if (!stage::parseHostOptions(args, parsed, error) || !stage::hostbuild::completePaths(parsed, error) ||
        !stage::applyBuildSettings(parsed.settings, error)) {
        STAGE_LOGE(kTag, "configure: %s", error.c_str());
        return 2;
    }
    // The pack is opened now (an archive's directory read once, here): one that is not there is a bad option.
    std::shared_ptr<const stage::AssetSource> pack;
    if (!parsed.assets.empty() && !(pack = stage::openAssetPack(parsed.assets, error))) {
        STAGE_LOGE(kTag, "configure: %s", error.c_str());
        return 2;
    }
    // The trace file is opened now, so that a path that cannot be written is a bad option like any other.
    // Each line flushed: the host may end the process right after frame() returns the status.
    g.trace.close();
    if (!g.trace.open(parsed.trace, false, true)) {
        STAGE_LOGE(kTag, "configure: cannot write the trace file %s", parsed.trace.c_str());
        return 2;
    }
    if (!g.recording.start(parsed, error)) {
        STAGE_LOGE(kTag, "configure: --record: %s", error.c_str());
        g.trace.close();
        return 2;
    }
    g.options = std::move(parsed);
    g.pack = std::move(pack);
    return 0;
}

JNIEXPORT void JNICALL Java_org_sweetbakery_cakegame_GameNative_surfaceChanged(JNIEnv* env, jclass cls, jint width,
                                                                               jint height) {
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.exitStatus != kRunning) return;
    if (!stage::surfaceSizeOk(width, height)) {
        STAGE_LOGE_LIMITED(kTag, "bad surface", "surfaceChanged: bad size %dx%d (1 to %d a side): ignored",
                           static_cast<int>(width), static_cast<int>(height), stage::kMaxSurfaceSide);
        return;
    }
    if (!g.started) {
        stage::HostOptions o;
        if (!startOptions("surfaceChanged", o)) return;
        if (!stage::Jni::hasClassLoader()) stage::Jni::useClassLoaderOf(env, cls);
        start(width, height, o);
        return;
    }
    if (!onRenderThread("surfaceChanged")) return;
    g.recording.surfaceChanged(width, height);
    Engine::get().resizeSurface(stage::Size(static_cast<float>(width), static_cast<float>(height)));
}

JNIEXPORT jint JNICALL Java_org_sweetbakery_cakegame_GameNative_frame(JNIEnv*, jclass) {
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.exitStatus != kRunning) return g.exitStatus;
    if (stage::HostOptions o; !g.started && !startOptions("frame", o)) return 2;
    if (!onRenderThread("frame")) return kRunning;
    g.recording.frameDone();
    guarded("frame", [] {
        if (!Engine::get().runFrame()) {
            // Ended without the exit dialog's status (nothing else ends it today): a plain end.
            endWith(0);
        }
    });
    return g.exitStatus;
}

JNIEXPORT void JNICALL Java_org_sweetbakery_cakegame_GameNative_touch(JNIEnv*, jclass, jint action, jint pointerId,
                                                                      jfloat x, jfloat y) {
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!onRenderThread("touch")) return;
    bool known = false;
    auto phase = phaseOf(action, known);
    if (!known) return;  // hover, scroll and the like are no touches
    guarded("touch", [&] {
        stage::Vec2 pixels = g.recording.touch(phase, pointerId, stage::Vec2(x, y));
        Engine::get().input().touch(phase, pointerId, pixels);
    });
}

JNIEXPORT void JNICALL Java_org_sweetbakery_cakegame_GameNative_key(JNIEnv*, jclass, jint androidKeyCode) {
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!onRenderThread("key")) return;
    guarded("key", [&] {
        g.recording.key(engineKey(androidKeyCode));
        Engine::get().input().keyReleased(engineKey(androidKeyCode));
    });
}

JNIEXPORT void JNICALL Java_org_sweetbakery_cakegame_GameNative_pause(JNIEnv*, jclass) {
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!onRenderThread("pause")) return;
    guarded("pause", [] {
        g.recording.lifecycle(true);
        Engine::get().enterBackground();
    });
}

JNIEXPORT void JNICALL Java_org_sweetbakery_cakegame_GameNative_resume(JNIEnv*, jclass) {
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!onRenderThread("resume")) return;
    guarded("resume", [] {
        g.recording.lifecycle(false);
        Engine::get().enterForeground();
    });
}

JNIEXPORT void JNICALL Java_org_sweetbakery_cakegame_GameNative_accelerometer(JNIEnv*, jclass, jfloat x, jfloat y,
                                                                              jfloat z, jdouble timestamp) {
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!onRenderThread("accelerometer")) return;
    guarded("accelerometer", [&] {
        g.recording.acceleration(x, y, z);
        Engine::get().input().acceleration(x, y, z, timestamp);
    });
}

JNIEXPORT jboolean JNICALL Java_org_sweetbakery_cakegame_GameNative_readPixels(JNIEnv* env, jclass,
                                                                               jintArray pixels) {
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!pixels || !onRenderThread("readPixels")) return JNI_FALSE;
    stage::JniPlatform* p = platform();
    if (!p) return JNI_FALSE;
    const jsize length = env->GetArrayLength(pixels);
    stage::Size s = p->surfaceSize();
    const size_t needed = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    if (length < 0 || static_cast<size_t>(length) < needed) return JNI_FALSE;
    void* out = env->GetPrimitiveArrayCritical(pixels, nullptr);
    if (!out) {
        stage::Jni::clearException(env, "readPixels");
        return JNI_FALSE;
    }
    // jint and the renderer's 32-bit ARGB value share size and layout.
    bool ok = p->readPixels(static_cast<uint32_t*>(out), static_cast<size_t>(length));
    env->ReleasePrimitiveArrayCritical(pixels, out, ok ? 0 : JNI_ABORT);
    return ok ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    stage::hostbuild::startLog();
    stage::ignoreFileSizeSignal();  // a size limit fails a write, as a full disk does
    stage::Jni::setJavaVM(vm);
    JNIEnv* env = stage::Jni::getEnv();
    if (!env) return JNI_ERR;
    // FindClass here still sees the loader of the class that loaded the library.
    jclass gameNative = env->FindClass(kGameNative);
    if (gameNative) {
        stage::Jni::useClassLoaderOf(env, gameNative);
        static const JNINativeMethod kMethods[] = {
            native("configure", "([Ljava/lang/String;)I", Java_org_sweetbakery_cakegame_GameNative_configure),
            native("surfaceChanged", "(II)V", Java_org_sweetbakery_cakegame_GameNative_surfaceChanged),
            native("frame", "()I", Java_org_sweetbakery_cakegame_GameNative_frame),
            native("touch", "(IIFF)V", Java_org_sweetbakery_cakegame_GameNative_touch),
            native("key", "(I)V", Java_org_sweetbakery_cakegame_GameNative_key),
            native("pause", "()V", Java_org_sweetbakery_cakegame_GameNative_pause),
            native("resume", "()V", Java_org_sweetbakery_cakegame_GameNative_resume),
            native("accelerometer", "(FFFD)V", Java_org_sweetbakery_cakegame_GameNative_accelerometer),
            native("readPixels", "([I)Z", Java_org_sweetbakery_cakegame_GameNative_readPixels),
        };
        if (env->RegisterNatives(gameNative, kMethods, sizeof kMethods / sizeof kMethods[0]) != JNI_OK)
            stage::Jni::clearException(env, "RegisterNatives");
        env->DeleteLocalRef(gameNative);
    } else {
        // Linked by name when the class is loaded later; its loader is taken at the first native call.
        env->ExceptionClear();
        STAGE_LOGW(kTag, "%s not visible at load: the natives link by name", kGameNative);
    }
    stage_android_app_init(env);
    return JNI_VERSION_1_6;
}

}  // extern "C"

#include "game/common/Root.h"

#include "engine/base/Trace.h"
#include "engine/core/Engine.h"
#include "engine/services/JavaBridge.h"
#include "game/common/BuildSettings.h"

namespace cake {

using stage::JavaBridge;
using stage::StaticMethodInfo;

Root* Root::RootObject = nullptr;

Root* Root::getInstance() {
    if (!RootObject) {
        RootObject = new Root();
        // Lives until the process ends; an engine torn down in a test takes it along.
        stage::Engine::get().atShutdown([] {
            delete RootObject;
            RootObject = nullptr;
        });
    }
    return RootObject;
}

Root::Root() : deviceId_("1234567890") {
    StaticMethodInfo info;
    bool ok = JavaBridge::getStaticMethodInfo(info, buildSettings().hostActivityClass.c_str(), "getUniqueID",
                                              "()Ljava/lang/String;");
    stage::trace::emit("host", {{"method", "getUniqueID"}, {"ok", ok}});
    if (!ok) return;
    auto id = static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID));
    if (info.env->ExceptionCheck()) info.env->ExceptionClear();
    if (id) deviceId_ = JavaBridge::jstringToUtf8(info.env, id);
    if (id) info.env->DeleteLocalRef(id);
    info.env->DeleteLocalRef(info.classID);
}

bool Root::callVoidInt(const char* method, int kind) {
    StaticMethodInfo info;
    bool ok = JavaBridge::getStaticMethodInfo(info, buildSettings().hostActivityClass.c_str(), method, "(I)V");
    stage::trace::emit("host", {{"method", method}, {"arg", kind}, {"ok", ok}});
    if (!ok) return false;
    info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jint>(kind));
    // A host exception must not stay pending on the rendering thread.
    if (info.env->ExceptionCheck()) info.env->ExceptionClear();
    info.env->DeleteLocalRef(info.classID);
    return true;
}

void Root::loadAds(int kind) { callVoidInt("loadAd", kind); }
void Root::showAds(int kind) { callVoidInt("showAd", kind); }
void Root::hideAds(int kind) { callVoidInt("hideAd", kind); }

}  // namespace cake

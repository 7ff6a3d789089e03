/*
 * Both calls take one path: look up the class and method ID, trace the outcome, call through the
 * JNIEnv the lookup filled in, clear any exception, then free the local references.
 */
#include "engine/services/JavaBridge.h"

#include "engine/base/Trace.h"
#include "engine/platform/Jni.h"

namespace stage {

bool JavaBridge::callStaticVoid(const std::string& className, const char* method, int arg) {
    StaticMethodInfo info;
    bool ok = Jni::getStaticMethodInfo(info, className.c_str(), method, "(I)V");
    // Traced before the call, so ok covers the lookup alone: a method that then throws still shows
    // true.
    trace::emit("host", {{"method", method}, {"arg", arg}, {"ok", ok}});
    if (!ok) return false;
    info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jint>(arg));
    // A host exception must not stay pending on the rendering thread: every later JNI call would be wrong.
    Jni::clearException(info.env, method);
    info.env->DeleteLocalRef(info.classID);
    return true;
}

std::optional<std::string> JavaBridge::callStaticString(const std::string& className, const char* method) {
    StaticMethodInfo info;
    bool ok = Jni::getStaticMethodInfo(info, className.c_str(), method, "()Ljava/lang/String;");
    trace::emit("host", {{"method", method}, {"ok", ok}});
    if (!ok) return std::nullopt;
    auto result = static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID));
    // Comes before the string is converted, because most JNI functions must not be called while an
    // exception is pending.
    bool threw = Jni::clearException(info.env, method);
    std::optional<std::string> text;
    if (!threw && result) text = Jni::jstringToUtf8(info.env, result);
    if (result) info.env->DeleteLocalRef(result);
    // Local references otherwise last until native code returns to Java, so repeated calls would
    // pile them up.
    info.env->DeleteLocalRef(info.classID);
    return text;
}

}  // namespace stage

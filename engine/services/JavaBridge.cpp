#include "engine/services/JavaBridge.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"

namespace stage {

namespace {

constexpr const char* kTag = "JavaBridge";

std::atomic<JavaVM*> g_vm{nullptr};

// A thread that we attached is detached when it ends, or the VM could not shut down.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local AttachedThread t_attached;

void clearException(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionClear();
}

}  // namespace

void JavaBridge::setJavaVM(JavaVM* vm) { g_vm = vm; }

JavaVM* JavaBridge::javaVM() { return g_vm; }

JNIEnv* JavaBridge::getEnv() {
    JavaVM* vm = g_vm;
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    const jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (rc == JNI_OK) return env;
    if (rc != JNI_EDETACHED) {
        STAGE_LOGE(kTag, "GetEnv failed (%d)", static_cast<int>(rc));
        return nullptr;
    }
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK || !env) {
        STAGE_LOGE(kTag, "cannot attach the thread to the Java VM");
        return nullptr;
    }
    t_attached.vm = vm;
    return env;
}

bool JavaBridge::getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                                     const char* signature) {
    info = StaticMethodInfo{};
    const char* cls = className ? className : "(null)";
    const char* method = methodName ? methodName : "(null)";
    const char* sig = signature ? signature : "(null)";
    if (!className || !methodName || !signature) {
        STAGE_LOGE(kTag, "bad lookup of static method %s.%s%s", cls, method, sig);
        return false;
    }
    JNIEnv* env = getEnv();
    if (!env) {
        STAGE_LOGE(kTag, "no Java VM: static method %s.%s%s not found", cls, method, sig);
        return false;
    }
    std::string internal(className);
    std::replace(internal.begin(), internal.end(), '.', '/');
    jclass classID = env->FindClass(internal.c_str());
    if (!classID) {
        clearException(env);
        STAGE_LOGE(kTag, "static method %s.%s%s not found: no such class", cls, method, sig);
        return false;
    }
    jmethodID methodID = env->GetStaticMethodID(classID, methodName, signature);
    if (!methodID) {
        clearException(env);
        env->DeleteLocalRef(classID);
        STAGE_LOGE(kTag, "static method %s.%s%s not found", cls, method, sig);
        return false;
    }
    info.env = env;
    info.classID = classID;
    info.methodID = methodID;
    return true;
}

std::string JavaBridge::jstringToUtf8(JNIEnv* env, jstring s) {
    if (!env || !s) return "";
    const jsize len = env->GetStringLength(s);
    if (len <= 0) return "";
    // UTF-16 rather than GetStringUTFChars: modified UTF-8 splits supplementary characters into two
    // three-byte surrogates and writes NUL as two bytes, neither of which is UTF-8.
    std::vector<jchar> units(static_cast<size_t>(len));
    env->GetStringRegion(s, 0, len, units.data());
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "";
    }
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace stage

// A Java VM inside the benchmark process, for the settings store on the desktop Java host's side: libjvm is
// opened at run time, the VM made once with the host's jar on its class path, and registered with the
// engine's Java bridge; JniPreferences then finds the desktop host's HostPreferences as the natives do.
#pragma once

#include <dlfcn.h>
#include <jni.h>

#include <memory>
#include <string>

#include "engine/backends/jni/JniPreferences.h"
#include "engine/platform/Jni.h"

namespace benchjvm {

// The process's VM, made at the first call; null (with the reason) when there is none to be had.
inline JavaVM* vm(std::string& why) {
    static JavaVM* made = nullptr;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        void* lib = dlopen(CAKE_LIBJVM, RTLD_NOW | RTLD_GLOBAL);
        using Create = jint (*)(JavaVM**, void**, void*);
        auto create = lib ? reinterpret_cast<Create>(dlsym(lib, "JNI_CreateJavaVM")) : nullptr;
        if (!create) {
            failure = std::string("cannot load ") + CAKE_LIBJVM;
        } else {
            std::string classPath = std::string("-Djava.class.path=") + CAKE_HOST_JAR;
            JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr},
                                      {const_cast<char*>("-Xrs"), nullptr}};  // the VM leaves signals alone
            JavaVMInitArgs args{};
            args.version = JNI_VERSION_1_6;
            args.nOptions = 2;
            args.options = options;
            JNIEnv* env = nullptr;
            if (create(&made, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
                made = nullptr;
                failure = "JNI_CreateJavaVM failed";
            } else {
                stage::Jni::setJavaVM(made);
            }
        }
    }
    why = failure;
    return made;
}

// A static method of the desktop host's HostPreferences, through JNI; false when it could not be called.
inline bool callPreferences(const char* method, const char* signature, const std::string* arg) {
    std::string why;
    if (!vm(why)) return false;
    JNIEnv* env = stage::Jni::getEnv();
    jclass cls = stage::Jni::findClass(env, stage::JniPreferences::kClassName);
    jmethodID id = cls ? env->GetStaticMethodID(cls, method, signature) : nullptr;
    bool ok = id != nullptr;
    if (id && arg) {
        jstring s = stage::Jni::newString(env, *arg);
        ok = s && env->CallStaticBooleanMethod(cls, id, s) == JNI_TRUE;
        if (s) env->DeleteLocalRef(s);
    } else if (id) {
        env->CallStaticVoidMethod(cls, id);
    }
    ok = ok && !env->ExceptionCheck();
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (cls) env->DeleteLocalRef(cls);
    return ok;
}

// HostPreferences.close(): written out, the lock released, the file forgotten.
inline bool closeDesktopPreferences() { return callPreferences("close", "()V", nullptr); }

// HostPreferences.open(file) of the desktop host: the store starts empty on a fresh file. False with the reason.
inline bool openDesktopPreferences(const std::string& file, std::string& why) {
    if (!vm(why)) return false;
    const bool ok = callPreferences("open", "(Ljava/lang/String;)Z", &file);
    if (!ok) why = "HostPreferences.open(" + file + ") failed";
    return ok;
}

}  // namespace benchjvm

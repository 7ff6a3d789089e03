// Calls into the Java host through JNI. The host's JNI_OnLoad registers its VM; without one every lookup
// fails with a log line, which turns host calls into no-ops.
#pragma once

#include <string>

#include <jni.h>

namespace stage {

struct StaticMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;  // a local reference: the caller deletes it after the call
    jmethodID methodID = nullptr;
};

class JavaBridge {
public:
    static void setJavaVM(JavaVM* vm);  // null unregisters
    static JavaVM* javaVM();

    // The calling thread's environment, attaching the thread (until it ends) when needed; null without a VM.
    static JNIEnv* getEnv();

    // Looks up a static method; class names may use '.' or '/'. On failure (no VM, class or method missing:
    // the pending Java exception is cleared) logs one line naming class, method and signature, returns false.
    static bool getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature);

    // The string's text as UTF-8 (surrogate pairs joined, a lone surrogate becomes U+FFFD); "" for null.
    static std::string jstringToUtf8(JNIEnv* env, jstring s);
};

}  // namespace stage

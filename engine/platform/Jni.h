// The Java VM the library runs in, for the Java bridge and the Java host's natives. The library-load hook
// registers the VM and the class loader of the host's classes; without a VM every lookup fails with a log
// line, which turns host calls into no-ops.
#pragma once

#include <string>
#include <string_view>

#include <jni.h>

namespace stage {

struct StaticMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;  // a local reference: the caller deletes it after the call
    jmethodID methodID = nullptr;
};

class Jni {
public:
    static void setJavaVM(JavaVM* vm);  // null unregisters (and forgets the class loader)

    // The calling thread's environment, attaching the thread (until it ends) when needed; null without a VM.
    static JNIEnv* getEnv();

    // Host classes are found through the loader of `anchor` (a class of the host, which may sit in an
    // application class loader), never through a bare FindClass on a thread the library attached itself.
    // A class of the bootstrap loader keeps FindClass. Returns false (exception cleared) when it fails.
    static bool useClassLoaderOf(JNIEnv* env, jclass anchor);
    static bool hasClassLoader();

    // A local reference to the class (name with '.' or '/'), or null with the exception cleared.
    static jclass findClass(JNIEnv* env, const char* className);

    // Looks up a static method; on failure (no VM, class or method missing: the pending Java exception is
    // cleared) logs one line naming class, method and signature, returns false.
    static bool getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature);

    // Clears a pending exception; true when there was one, which is logged with `what` and its text.
    static bool clearException(JNIEnv* env, const char* what);

    // The string's text as UTF-8 (surrogate pairs joined, a lone surrogate becomes U+FFFD); "" for null.
    static std::string jstringToUtf8(JNIEnv* env, jstring s);
    // A new local Java string of UTF-8 text: characters outside the BMP as surrogate pairs, each byte that
    // is not part of well-formed UTF-8 as U+FFFD. Null (exception cleared) when the VM has no room for it.
    static jstring newString(JNIEnv* env, std::string_view utf8);
};

}  // namespace stage

/*
 * Connects native threads to one Java VM: it supplies each thread's JNIEnv, finds classes and
 * static methods, logs and clears Java exceptions, and converts strings between UTF-8 and UTF-16.
 * setJavaVM has to run before useClassLoaderOf, because it also drops the stored loader. From then
 * on findClass asks that loader, and without one it falls back to FindClass. g_vm is atomic, while
 * the loader and its method are copied or replaced together under g_loaderMutex.
 */
#include "engine/platform/Jni.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"

namespace stage {

namespace {

constexpr const char* kTag = "JavaBridge";

std::atomic<JavaVM*> g_vm{nullptr};

// The host's class loader (a global reference) and its loadClass method, set at library load.
std::mutex g_loaderMutex;
jobject g_loader = nullptr;
jmethodID g_loadClass = nullptr;

// A thread that we attached is detached when it ends, or the VM could not shut down.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local AttachedThread t_attached;

// For failures the caller reports itself or can ignore. The exception still has to go, since most
// JNI calls are not allowed while one is pending.
void clearQuietly(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionClear();
}

// The text of a throwable's toString(), or "" when even that fails.
std::string describe(JNIEnv* env, jthrowable t) {
    // Failures in here are cleared quietly instead of through clearException, which would call
    // describe again.
    jclass objectClass = env->FindClass("java/lang/Object");
    if (!objectClass) {
        clearQuietly(env);
        return "";
    }
    jmethodID toString = env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;");
    // The method ID does not depend on this local reference; it stays valid as long as the class
    // is loaded.
    env->DeleteLocalRef(objectClass);
    if (!toString) {
        clearQuietly(env);
        return "";
    }
    auto text = static_cast<jstring>(env->CallObjectMethod(t, toString));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "";
    }
    std::string out = Jni::jstringToUtf8(env, text);
    if (text) env->DeleteLocalRef(text);
    return out;
}

}  // namespace

void Jni::setJavaVM(JavaVM* vm) {
    JavaVM* old = g_vm.exchange(vm);
    std::lock_guard<std::mutex> lock(g_loaderMutex);
    if (g_loader && old) {
        // The global reference belongs to the old VM; release it while that VM is still ours to call.
        JNIEnv* env = nullptr;
        if (old->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK && env)
            env->DeleteGlobalRef(g_loader);
    }
    g_loader = nullptr;
    g_loadClass = nullptr;
}

JNIEnv* Jni::getEnv() {
    JavaVM* vm = g_vm;
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    const jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    // Java's own threads and those attached earlier end here, so attaching happens once per
    // thread.
    if (rc == JNI_OK) return env;
    if (rc != JNI_EDETACHED) {
        STAGE_LOGE(kTag, "GetEnv failed (%d)", static_cast<int>(rc));
        return nullptr;
    }
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK || !env) {
        STAGE_LOGE(kTag, "cannot attach the thread to the Java VM");
        return nullptr;
    }
    // Marks only threads attached here. The thread_local's destructor then detaches them at thread
    // end and leaves threads that Java started alone.
    t_attached.vm = vm;
    return env;
}

bool Jni::useClassLoaderOf(JNIEnv* env, jclass anchor) {
    if (!env || !anchor) return false;
    jclass classClass = env->GetObjectClass(anchor);
    jmethodID getLoader = classClass ? env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;")
                                     : nullptr;
    if (classClass) env->DeleteLocalRef(classClass);
    if (!getLoader) {
        clearException(env, "Class.getClassLoader lookup");
        return false;
    }
    jobject loader = env->CallObjectMethod(anchor, getLoader);
    if (clearException(env, "Class.getClassLoader") || !loader) return false;  // bootstrap: FindClass finds it
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jmethodID loadClass =
        loaderClass ? env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;") : nullptr;
    if (loaderClass) env->DeleteLocalRef(loaderClass);
    if (!loadClass) {
        clearException(env, "ClassLoader.loadClass lookup");
        env->DeleteLocalRef(loader);
        return false;
    }
    // Nothing shared has changed up to this point, so each earlier false return leaves a
    // previously stored loader in use.
    std::lock_guard<std::mutex> lock(g_loaderMutex);
    if (g_loader) env->DeleteGlobalRef(g_loader);
    // A local reference would die when the native call returns and is bound to its thread; the
    // global one serves later lookups from other threads.
    g_loader = env->NewGlobalRef(loader);
    g_loadClass = loadClass;
    env->DeleteLocalRef(loader);
    return g_loader != nullptr;
}

bool Jni::hasClassLoader() {
    std::lock_guard<std::mutex> lock(g_loaderMutex);
    return g_loader != nullptr;
}

jclass Jni::findClass(JNIEnv* env, const char* className) {
    if (!env || !className) return nullptr;
    jobject loader = nullptr;
    jmethodID loadClass = nullptr;
    {
        // Held only for the copy: loadClass runs Java code, and a call back into Jni from there
        // would block on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_loaderMutex);
        loader = g_loader;
        loadClass = g_loadClass;
    }
    std::string name(className);
    if (!loader) {
        // FindClass takes slashes: java.lang.String becomes java/lang/String.
        std::replace(name.begin(), name.end(), '.', '/');
        jclass c = env->FindClass(name.c_str());
        if (!c) clearQuietly(env);
        return c;
    }
    std::replace(name.begin(), name.end(), '/', '.');  // the loader takes binary names
    jstring jname = env->NewStringUTF(name.c_str());
    if (!jname) {
        clearQuietly(env);
        return nullptr;
    }
    auto c = static_cast<jclass>(env->CallObjectMethod(loader, loadClass, jname));
    env->DeleteLocalRef(jname);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();  // ClassNotFoundException: the caller logs the missing class
        if (c) env->DeleteLocalRef(c);
        return nullptr;
    }
    return c;
}

bool Jni::getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                              const char* signature) {
    // Reset first, so a failed lookup leaves nulls rather than the handles of an earlier one.
    info = StaticMethodInfo{};
    // The log lines print these copies, because passing null to %s is undefined.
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
    jclass classID = findClass(env, className);
    if (!classID) {
        STAGE_LOGE(kTag, "static method %s.%s%s not found: no such class", cls, method, sig);
        return false;
    }
    // This can initialise the class, so the exception cleared below may come from its static
    // initialiser as well as from a missing method.
    jmethodID methodID = env->GetStaticMethodID(classID, methodName, signature);
    if (!methodID) {
        clearQuietly(env);
        env->DeleteLocalRef(classID);
        STAGE_LOGE(kTag, "static method %s.%s%s not found", cls, method, sig);
        return false;
    }
    // A JNIEnv belongs to one thread, so the filled info is only good on the thread that asked for
    // it.
    info.env = env;
    info.classID = classID;
    info.methodID = methodID;
    return true;
}

bool Jni::clearException(JNIEnv* env, const char* what) {
    if (!env || !env->ExceptionCheck()) return false;
    jthrowable t = env->ExceptionOccurred();
    // Cleared before describe, which makes JNI calls of its own to fetch the text; the local
    // reference t keeps the throwable alive meanwhile.
    env->ExceptionClear();
    std::string text = t ? describe(env, t) : "";
    if (t) env->DeleteLocalRef(t);
    STAGE_LOGE(kTag, "%s threw %s", what, text.empty() ? "an exception" : text.c_str());
    return true;
}

std::string Jni::jstringToUtf8(JNIEnv* env, jstring s) {
    if (!env || !s) return "";
    const jsize len = env->GetStringLength(s);
    if (len <= 0) return "";
    // UTF-16 rather than GetStringUTFChars: modified UTF-8 splits supplementary characters into two
    // three-byte surrogates and writes NUL as two bytes, neither of which is UTF-8.
    std::vector<jchar> units(static_cast<size_t>(len));
    // Copies into our own buffer, so there are no characters to release on the way out.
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
            // Joins a pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
            // step of i skips the low half.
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

jstring Jni::newString(JNIEnv* env, std::string_view utf8) {
    // jsize is a signed 32-bit int. As there are never more units than bytes, this check also
    // covers the cast of n at the end.
    if (!env || utf8.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    // Never NewStringUTF: it takes modified UTF-8, and bytes that are not are undefined behaviour in the VM.
    // A UTF-16 string has at most as many units as the UTF-8 text has bytes; short ones stay on the stack.
    jchar small[128];
    std::vector<jchar> large;
    jchar* units = small;
    if (utf8.size() > sizeof small / sizeof small[0]) {
        large.resize(utf8.size());
        units = large.data();
    }
    // The writes through n need no bounds check: a four-byte sequence yields two units and a
    // shorter one yields one.
    size_t n = 0;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t len = decodeUtf8(utf8, i, cp);
        if (len == 0) {
            units[n++] = 0xFFFD;
            // Moves on by a single byte, so decoding can pick up again at the next well-formed
            // character.
            ++i;
            continue;
        }
        i += len;
        if (cp >= 0x10000) {
            // Splits the other way: 0x1F600 less 0x10000 is 0xF600, whose top bits 0x3D give D83D
            // and low ten bits 0x200 give DE00.
            cp -= 0x10000;
            units[n++] = static_cast<jchar>(0xD800 + (cp >> 10));
            units[n++] = static_cast<jchar>(0xDC00 + (cp & 0x3FF));
        } else {
            units[n++] = static_cast<jchar>(cp);
        }
    }
    jstring s = env->NewString(units, static_cast<jsize>(n));
    if (!s) clearException(env, "NewString");
    return s;
}

}  // namespace stage

/*
 * Turns each settings read or write into a call of a static Java method, through a class reference
 * and method ids that find() looks up once. find() gives out an object only when every id was
 * found, so the accessors use the ids without checking them. A read that fails at any step returns
 * the caller's default, and a put that fails tells its caller nothing; only flush() reports a
 * failure.
 */
#include "engine/backends/jni/JniPreferences.h"

#include "engine/base/Log.h"
#include "engine/platform/Jni.h"

namespace stage {

namespace {

constexpr const char* kTag = "HostPreferences";

// A Java exception of `method` is cleared and logged with the key; true when there was one.
bool threw(JNIEnv* env, const char* method, const std::string& key) {
    if (!env->ExceptionCheck()) return false;
    // Built only once an exception is known: getInt with the key volume is logged as
    // HostPreferences.getInt("volume").
    const std::string what = std::string("HostPreferences.") + method + "(\"" + key + "\")";
    Jni::clearException(env, what.c_str());
    return true;
}

// The key as a Java string, or null (logged) when not even that could be made.
jstring javaKey(JNIEnv* env, const std::string& key) {
    jstring k = Jni::newString(env, key);
    if (!k) STAGE_LOGE(kTag, "cannot pass the key \"%s\" to the host", key.c_str());
    return k;
}

}  // namespace

std::unique_ptr<HostPreferences> JniPreferences::find() {
    JNIEnv* env = Jni::getEnv();
    if (!env) return nullptr;
    jclass local = Jni::findClass(env, kClassName);
    if (!local) return nullptr;
    struct Wanted {
        jmethodID* id;
        const char* name;
        const char* signature;
    };
    Methods m{};
    const Wanted wanted[] = {
        {&m.getBoolean, "getBoolean", "(Ljava/lang/String;Z)Z"},
        {&m.getInt, "getInt", "(Ljava/lang/String;I)I"},
        {&m.getString, "getString", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"},
        {&m.putBoolean, "putBoolean", "(Ljava/lang/String;Z)V"},
        {&m.putInt, "putInt", "(Ljava/lang/String;I)V"},
        {&m.putString, "putString", "(Ljava/lang/String;Ljava/lang/String;)V"},
        {&m.flush, "flush", "()V"},
    };
    for (const Wanted& w : wanted) {
        *w.id = env->GetStaticMethodID(local, w.name, w.signature);
        if (!*w.id) {
            // A failed lookup leaves NoSuchMethodError pending, which would otherwise surface in
            // the host's Java code.
            if (env->ExceptionCheck()) env->ExceptionClear();
            env->DeleteLocalRef(local);
            STAGE_LOGE(kTag, "%s has no static %s%s: the library keeps the store itself", kClassName, w.name,
                       w.signature);
            return nullptr;
        }
    }
    // The local reference ends with the native call that made it, while this object lives across
    // many calls, so it needs a global one.
    auto cls = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    if (!cls) {
        Jni::clearException(env, "NewGlobalRef");
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it. The new object takes over
    // cls and deletes it in its destructor.
    return std::unique_ptr<HostPreferences>(new JniPreferences(cls, m));
}

JniPreferences::~JniPreferences() {
    if (JNIEnv* env = Jni::getEnv()) env->DeleteGlobalRef(class_);
}

bool JniPreferences::getBool(const std::string& key, bool def) {
    JNIEnv* env = Jni::getEnv();
    // A missing env and a key that could not be made both leave k null, so one check covers the
    // two.
    jstring k = env ? javaKey(env, key) : nullptr;
    if (!k) return def;
    const jboolean v = env->CallStaticBooleanMethod(class_, m_.getBoolean, k, def ? JNI_TRUE : JNI_FALSE);
    // DeleteLocalRef is one of the few JNI calls allowed while an exception is pending, so the key
    // is released before the check on either outcome. The returned value means nothing until
    // threw() has said no.
    env->DeleteLocalRef(k);
    // A key of another type: the host throws (ClassCastException on Android), the reader gets its default.
    if (threw(env, "getBoolean", key)) return def;
    return v == JNI_TRUE;
}

int JniPreferences::getInt(const std::string& key, int def) {
    JNIEnv* env = Jni::getEnv();
    jstring k = env ? javaKey(env, key) : nullptr;
    if (!k) return def;
    const jint v = env->CallStaticIntMethod(class_, m_.getInt, k, static_cast<jint>(def));
    env->DeleteLocalRef(k);
    if (threw(env, "getInt", key)) return def;
    return static_cast<int>(v);
}

std::string JniPreferences::getString(const std::string& key, const std::string& def) {
    JNIEnv* env = Jni::getEnv();
    jstring k = env ? javaKey(env, key) : nullptr;
    if (!k) return def;
    jstring d = Jni::newString(env, def);
    if (!d) {
        env->DeleteLocalRef(k);
        return def;
    }
    auto v = static_cast<jstring>(env->CallStaticObjectMethod(class_, m_.getString, k, d));
    env->DeleteLocalRef(k);
    env->DeleteLocalRef(d);
    if (threw(env, "getString", key)) return def;
    if (!v) return def;  // a null the host stored reads as absent
    std::string out = Jni::jstringToUtf8(env, v);
    // The text has been copied into out by now, so the Java string can go.
    env->DeleteLocalRef(v);
    return out;
}

void JniPreferences::putBool(const std::string& key, bool value) {
    JNIEnv* env = Jni::getEnv();
    jstring k = env ? javaKey(env, key) : nullptr;
    if (!k) return;
    env->CallStaticVoidMethod(class_, m_.putBoolean, k, value ? JNI_TRUE : JNI_FALSE);
    env->DeleteLocalRef(k);
    // The result is not needed: the exception is cleared and logged, and the caller carries on.
    threw(env, "putBoolean", key);
}

void JniPreferences::putInt(const std::string& key, int value) {
    JNIEnv* env = Jni::getEnv();
    jstring k = env ? javaKey(env, key) : nullptr;
    if (!k) return;
    env->CallStaticVoidMethod(class_, m_.putInt, k, static_cast<jint>(value));
    env->DeleteLocalRef(k);
    threw(env, "putInt", key);
}

void JniPreferences::putString(const std::string& key, const std::string& value) {
    JNIEnv* env = Jni::getEnv();
    jstring k = env ? javaKey(env, key) : nullptr;
    if (!k) return;
    jstring v = Jni::newString(env, value);
    // Without a Java string no call is made, so the host keeps whatever it had under this key.
    if (!v) {
        STAGE_LOGE(kTag, "cannot pass the value of \"%s\" (%zu bytes) to the host", key.c_str(), value.size());
        env->DeleteLocalRef(k);
        return;
    }
    env->CallStaticVoidMethod(class_, m_.putString, k, v);
    env->DeleteLocalRef(k);
    env->DeleteLocalRef(v);
    threw(env, "putString", key);
}

bool JniPreferences::flush() {
    JNIEnv* env = Jni::getEnv();
    if (!env) return false;
    env->CallStaticVoidMethod(class_, m_.flush);
    // True says only that the host's method returned without throwing, since it is void and has no
    // status to give.
    return !threw(env, "flush", "");
}

}  // namespace stage

// The library-load hook a Java host triggers with System.loadLibrary: registers the VM with the engine's
// Java bridge and calls the game's native entry.
#include <jni.h>

#include "engine/core/NativeEntry.h"
#include "engine/services/JavaBridge.h"

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    stage::JavaBridge::setJavaVM(vm);
    JNIEnv* env = stage::JavaBridge::getEnv();
    stage_android_app_init(env);
    return JNI_VERSION_1_6;
}

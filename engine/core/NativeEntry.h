// The function the game provides and the platform layer calls once per process when the library loads,
// after the Java VM is registered and before any surface exists.
#pragma once

#include <jni.h>

extern "C" void stage_android_app_init(JNIEnv* env);

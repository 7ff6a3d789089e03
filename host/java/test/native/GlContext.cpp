// The test's stand-in for Android's GLSurfaceView: an OpenGL ES 2 context on a Mesa pbuffer, made current on
// the calling thread (the host's rendering thread), and a look at that surface's own pixels.
#include <GLES2/gl2.h>
#include <jni.h>

#include <memory>

#include "tests/support/EglPbuffer.h"

namespace {
std::unique_ptr<testing_support::EglPbuffer> g_surface;
int g_height = 0;
}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_org_sweetbakery_cakegame_test_GlContext_makeCurrent(JNIEnv*, jclass, jint width,
                                                                                    jint height) {
    g_surface.reset();  // the old one's teardown would make nothing current after the new one is
    g_surface = std::make_unique<testing_support::EglPbuffer>(width, height);
    g_height = height;
    return g_surface->valid() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_org_sweetbakery_cakegame_test_GlContext_release(JNIEnv*, jclass) {
    if (g_surface) g_surface->release();
}

// The surface's pixel at (x, y), y counted from the top, as ARGB: read straight from GL, not through the game.
JNIEXPORT jint JNICALL Java_org_sweetbakery_cakegame_test_GlContext_pixel(JNIEnv*, jclass, jint x, jint y) {
    unsigned char p[4] = {};
    glReadPixels(x, g_height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return static_cast<jint>(static_cast<unsigned>(p[3]) << 24 | static_cast<unsigned>(p[0]) << 16 |
                             static_cast<unsigned>(p[1]) << 8 | static_cast<unsigned>(p[2]));
}

}  // extern "C"

// A headless OpenGL ES 2 context for tests: Mesa's surfaceless EGL platform with a pbuffer of the given size,
// made current on the calling thread, as a host's GL view would have it.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <string>

namespace testing_support {

class EglPbuffer {
public:
    EglPbuffer(int width, int height) {
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        display_ = getDisplay ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                              : EGL_NO_DISPLAY;
        if (display_ == EGL_NO_DISPLAY) {
            fail("no surfaceless EGL display");
            return;
        }
        if (!eglInitialize(display_, nullptr, nullptr)) {
            fail("eglInitialize");
            return;
        }
        const EGLint attrs[] = {EGL_SURFACE_TYPE,
                                EGL_PBUFFER_BIT,
                                EGL_RENDERABLE_TYPE,
                                EGL_OPENGL_ES2_BIT,
                                EGL_RED_SIZE,
                                8,
                                EGL_GREEN_SIZE,
                                8,
                                EGL_BLUE_SIZE,
                                8,
                                EGL_ALPHA_SIZE,
                                8,
                                EGL_NONE};
        EGLConfig config;
        EGLint n = 0;
        if (!eglChooseConfig(display_, attrs, &config, 1, &n) || n < 1) {
            fail("no RGBA8 pbuffer config");
            return;
        }
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config, size);
        if (surface_ == EGL_NO_SURFACE) {
            fail("eglCreatePbufferSurface");
            return;
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, version);
        if (context_ == EGL_NO_CONTEXT) {
            fail("eglCreateContext");
            return;
        }
        if (!makeCurrent()) {
            fail("eglMakeCurrent");
            return;
        }
    }
    ~EglPbuffer() {
        if (display_ == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
        // The display stays initialised for the process (the next pbuffer reuses it): terminating it would
        // unload Mesa's driver, and what the driver keeps for the process would then show as untraceable leaks.
    }
    EglPbuffer(const EglPbuffer&) = delete;
    EglPbuffer& operator=(const EglPbuffer&) = delete;

    bool valid() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool makeCurrent() { return eglMakeCurrent(display_, surface_, surface_, context_); }
    void release() { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

private:
    void fail(const char* what) { error_ = std::string(what) + " failed (EGL error 0x" + hex(eglGetError()) + ")"; }
    static std::string hex(EGLint v) {
        char b[16];
        std::snprintf(b, sizeof b, "%x", static_cast<unsigned>(v));
        return b;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    std::string error_;
};

}  // namespace testing_support

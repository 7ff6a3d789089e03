#include "engine/render/gles/GlesContext.h"

#include <EGL/egl.h>

namespace stage {

bool glesContextCurrent() {
    EGLContext context = eglGetCurrentContext();
    if (context == EGL_NO_CONTEXT) return false;
    // A desktop GL context current on the thread is not ours to draw with.
    if (eglQueryAPI() != EGL_OPENGL_ES_API) return false;
    EGLint version = 0;
    if (!eglQueryContext(eglGetCurrentDisplay(), context, EGL_CONTEXT_CLIENT_VERSION, &version)) return false;
    return version >= 2;
}

}  // namespace stage

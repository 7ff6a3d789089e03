// Whether this thread can draw with OpenGL ES 2: a host (Android's GLSurfaceView, the test's pbuffer) made an
// EGL context of the ES API, version 2 or later, current on it.
#pragma once

namespace stage {

bool glesContextCurrent();

}  // namespace stage

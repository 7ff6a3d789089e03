package org.sweetbakery.cakegame.test;

/** What a GLSurfaceView does for its renderer: an OpenGL ES 2 context current on the rendering thread. */
final class GlContext {
    static {
        System.loadLibrary("cakegame_testgl");
    }

    private GlContext() {}

    /** A width x height pbuffer surface with a GLES 2 context, current on this thread. */
    static native boolean makeCurrent(int width, int height);

    static native void release();

    /** The surface's own pixel (ARGB, y from the top), read with glReadPixels. */
    static native int pixel(int x, int y);
}

package org.sweetbakery.cakegame.test;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.List;
import java.util.Set;

/**
 * The library as a host sees it: GameNative loaded through a class loader of its own (as an Android app's
 * classes are), driven only through its natives. The host activity classes sit in the same loader.
 */
final class Game {
    static final String HOST = "org.sweetbakery.cakegame.HostActivity";
    // The library draws only on the host's GPU (the phone's): every first surface comes with a GLES 2
    // context current on its thread, as GLSurfaceView gives it.
    static final boolean GPU = Boolean.getBoolean("cake.gpu");

    private boolean ownGl = GPU;  // this object makes the context (not the case itself, nor a case without one)
    private int glWidth = 0, glHeight = 0;

    private final ClassLoader loader;
    private final Method configure, surfaceChanged, frame, touch, key, pause, resume, accelerometer, readPixels;

    static final String PREFS = "org.sweetbakery.cakegame.HostPreferences";

    Game(Set<String> hidden, URL... classPath) throws ReflectiveOperationException {
        loader = new URLClassLoader(classPath, ClassLoader.getPlatformClassLoader()) {
            @Override
            protected Class<?> findClass(String name) throws ClassNotFoundException {
                if (hidden.contains(name)) throw new ClassNotFoundException(name);
                return super.findClass(name);
            }
        };
        Class<?> gn = Class.forName("org.sweetbakery.cakegame.GameNative", true, loader);
        configure = gn.getMethod("configure", String[].class);
        surfaceChanged = gn.getMethod("surfaceChanged", int.class, int.class);
        frame = gn.getMethod("frame");
        touch = gn.getMethod("touch", int.class, int.class, float.class, float.class);
        key = gn.getMethod("key", int.class);
        pause = gn.getMethod("pause");
        resume = gn.getMethod("resume");
        accelerometer = gn.getMethod("accelerometer", float.class, float.class, float.class, double.class);
        readPixels = gn.getMethod("readPixels", int[].class);
    }

    private static Object call(Method m, Object... args) {
        try {
            return m.invoke(null, args);
        } catch (InvocationTargetException e) {
            throw new AssertionError(m.getName() + " threw", e.getCause());
        } catch (IllegalAccessException e) {
            throw new AssertionError(e);
        }
    }

    int configure(String... options) { return (Integer) call(configure, (Object) options); }
    void surfaceChanged(int w, int h) {
        // A surface of a new size comes with its own pbuffer (a new context, which the library takes afresh);
        // sizes the library refuses get none.
        if (ownGl && w > 0 && h > 0 && w <= 8192 && h <= 8192 && (w != glWidth || h != glHeight)) {
            Check.that(GlContext.makeCurrent(w, h), "a GLES 2 pbuffer context of " + w + " x " + h);
            glWidth = w;
            glHeight = h;
        }
        call(surfaceChanged, w, h);
    }
    /** A GLES 2 pbuffer context, current on this thread, made by the case itself. */
    void makeGlCurrent(int w, int h) {
        Check.that(GlContext.makeCurrent(w, h), "a GLES 2 pbuffer context");
        ownGl = false;
    }
    void surfaceWithoutGl(int w, int h) {
        ownGl = false;
        call(surfaceChanged, w, h);
    }
    int frame() { return (Integer) call(frame); }
    void touch(int action, float x, float y) { call(touch, action, 0, x, y); }
    void touch(int action, int pointerId, float x, float y) { call(touch, action, pointerId, x, y); }
    void key(int code) { call(key, code); }
    void pause() { call(pause); }
    void resume() { call(resume); }
    void accelerometer(float x, float y, float z, double t) { call(accelerometer, x, y, z, t); }
    boolean readPixels(int[] pixels) { return (Boolean) call(readPixels, (Object) pixels); }

    void tap(float x, float y) {
        touch(0, x, y);
        touch(1, x, y);
    }

    /** Runs n frames; each must report the game still running. */
    void frames(int n) {
        for (int i = 0; i < n; ++i) Check.equal(-1, frame(), "frame() while the game runs");
    }

    /** Calls static `method` of the host's class `className` in this loader. */
    Object callStatic(String className, String method, Class<?>[] types, Object... args) {
        try {
            return Class.forName(className, true, loader).getMethod(method, types).invoke(null, args);
        } catch (InvocationTargetException e) {
            throw new AssertionError(className + "." + method + " threw", e.getCause());
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(e);
        }
    }

    /** The calls a host activity class of this loader has received. */
    @SuppressWarnings("unchecked")
    List<String> calls(String hostClass) {
        try {
            return (List<String>) Class.forName(hostClass, true, loader).getMethod("calls").invoke(null);
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(e);
        }
    }

    /** Frames until the host class has received `call`; how many it took. Fails after `limit`. */
    int framesUntilCall(String hostClass, String call, int limit) {
        for (int i = 1; i <= limit; ++i) {
            Check.equal(-1, frame(), "frame() while the game runs");
            if (calls(hostClass).contains(call)) return i;
        }
        throw new AssertionError(call + " not received within " + limit + " frames: " + calls(hostClass));
    }
}

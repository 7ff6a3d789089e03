package org.sweetbakery.cakegame;

/**
 * The game library's natives: everything a host can do with the game goes through these calls and the host
 * activity's own static methods. Loading this class loads libcakegame.so (System.loadLibrary), whose
 * JNI_OnLoad runs the game's native entry.
 */
public final class GameNative {
    static {
        System.loadLibrary("cakegame");
    }

    private GameNative() {}

    /** The status frame() returns while the game runs. */
    public static final int RUNNING = -1;

    /** Touch actions, as Android's MotionEvent numbers them. */
    public static final int ACTION_DOWN = 0;
    public static final int ACTION_UP = 1;
    public static final int ACTION_MOVE = 2;
    public static final int ACTION_CANCEL = 3;

    /** Android key codes the game knows. */
    public static final int KEYCODE_BACK = 4;
    public static final int KEYCODE_DEL = 67;

    // Options as `cakegame run` takes them (--assets, --data, --trace, --set, --verbose; and --record FILE,
    // which writes what the host sends as a script that `cakegame run` replays to the same trace), before the
    // first surface; returns 0, or 2 for a bad option (the reason in the log). Without it: the bundled pack
    // and a per-user data folder.
    public static native int configure(String[] options);
    // The drawing surface is ready, or changed size (pixels). The first call runs the launch handler.
    public static native void surfaceChanged(int width, int height);
    // Runs one frame (1/30 s of game time) and draws it. Returns -1 while the game runs, or the exit
    // status once the game has ended itself; later calls do nothing and return that status again.
    public static native int frame();
    // One touch phase; action as Android's MotionEvent: 0 down, 1 up, 2 move, 3 cancel. x, y in surface
    // pixels with the origin at the top left, as the host receives them.
    public static native void touch(int action, int pointerId, float x, float y);
    // A key released, in Android key codes: 4 (KEYCODE_BACK) is the game's back key (6), 67 (KEYCODE_DEL)
    // its backspace (7); others pass through unchanged.
    public static native void key(int androidKeyCode);
    public static native void pause();    // the activity's onPause: the background handler
    public static native void resume();   // the activity's onResume: the foreground handler
    public static native void accelerometer(float x, float y, float z, double timestampSeconds);
    // Copies the last drawn frame into pixels: width x height ARGB values, row by row from the top.
    // False when nothing has been drawn yet or the array is too small.
    public static native boolean readPixels(int[] pixels);
}

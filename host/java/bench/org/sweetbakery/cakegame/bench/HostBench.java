package org.sweetbakery.cakegame.bench;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import org.sweetbakery.cakegame.GameNative;
import org.sweetbakery.cakegame.HostPreferences;

/**
 * The JNI side of what the host interface costs, on the scene and surface of bench/host_bench.cpp: frame()
 * and a touch move in the main menu, then frame() and touch() once the game has ended (the bare crossing:
 * the call, the library's lock and its check, no game work). The settings store is the desktop host's
 * HostPreferences, as in the desktop host, where bench/host_bench.cpp has the library's file: a store access
 * in the timed frames or touches would cost a JNI call here and a map lookup there.
 */
public final class HostBench {
    private HostBench() {}

    static final int W = 1280, H = 720;

    interface Call {
        void run();
    }

    // Median and mean of `rounds` timings of `batch` calls, in nanoseconds a call.
    static String time(String name, int rounds, int batch, Call c) {
        double[] perCall = new double[rounds];
        for (int r = 0; r < rounds; ++r) {
            long t0 = System.nanoTime();
            for (int i = 0; i < batch; ++i) c.run();
            perCall[r] = (System.nanoTime() - t0) / (double) batch;
        }
        double mean = Arrays.stream(perCall).average().orElse(0);
        Arrays.sort(perCall);
        return String.format("%-28s median %10.0f ns  mean %10.0f ns  (%d x %d calls)", name,
                             perCall[rounds / 2], mean, rounds, batch);
    }

    static void check(boolean ok, String what) {
        if (!ok) throw new IllegalStateException(what);
    }

    public static void main(String[] args) throws Exception {
        Path data = Files.createTempDirectory("cake-host-bench-");
        // As the desktop host: the settings store is its HostPreferences, on the data folder's file.
        check(HostPreferences.open(data.resolve("shared_prefs").resolve("settings.xml").toString()), "store");
        check(GameNative.configure(new String[] {"--data", data.toString()}) == 0, "configure");
        GameNative.surfaceChanged(W, H);
        for (int i = 0; i < 240; ++i) check(GameNative.frame() == GameNative.RUNNING, "frame");
        System.out.println(time("frame() in the main menu", 15, 40, () -> GameNative.frame()));
        GameNative.touch(GameNative.ACTION_DOWN, 0, 100, 600);
        float[] x = {100};
        System.out.println(time("touch() move in the main menu", 15, 20000, () -> {
            x[0] = x[0] > 1200 ? 100 : x[0] + 1;
            GameNative.touch(GameNative.ACTION_MOVE, 0, x[0], 600);
        }));
        GameNative.touch(GameNative.ACTION_UP, 0, x[0], 600);
        // End the game through its exit dialog: back, then "yes" once the dialog is in.
        GameNative.key(GameNative.KEYCODE_BACK);
        for (int i = 0; i < 45; ++i) GameNative.frame();
        float yesX = 370f * W / 960, yesY = H - 235f * H / 640;
        GameNative.touch(GameNative.ACTION_DOWN, 0, yesX, yesY);
        GameNative.touch(GameNative.ACTION_UP, 0, yesX, yesY);
        check(GameNative.frame() == 0, "the game ended through its exit dialog");
        System.out.println(time("frame() after the end", 15, 200000, () -> GameNative.frame()));
        System.out.println(time("touch() after the end", 15, 200000,
                                () -> GameNative.touch(GameNative.ACTION_MOVE, 0, 1, 1)));
    }
}

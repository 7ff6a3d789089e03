package org.sweetbakery.cakegame.test;

import static org.sweetbakery.cakegame.test.HostTest.H;
import static org.sweetbakery.cakegame.test.HostTest.W;
import static org.sweetbakery.cakegame.test.HostTest.add;
import static org.sweetbakery.cakegame.test.HostTest.game;
import static org.sweetbakery.cakegame.test.HostTest.onFirstSurface;
import static org.sweetbakery.cakegame.test.HostTest.options;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.sweetbakery.cakegame.test.HostTest.Expect;

/**
 * A careless or hostile host: sizes, pointer ids and options of any value, calls from the wrong thread by the
 * hundred, a trace that cannot be written. The library stays up, bounded and quiet (a line per kind a second).
 */
final class HostileCases {
    private HostileCases() {}

    /** The resident memory of this process in bytes (Linux). */
    static long residentBytes() throws IOException {
        for (String line : Files.readAllLines(Path.of("/proc/self/status")))
            if (line.startsWith("VmRSS:")) return Long.parseLong(line.replaceAll("[^0-9]", "")) * 1024;
        throw new AssertionError("no VmRSS in /proc/self/status");
    }

    static void register() {
        add("surface-sizes", (data, trace) -> {
            Game g = game();
            Check.equal(0, g.configure(options(data, trace)), "configure");
            g.surfaceChanged(46341, 46341);  // refused: the game does not start on it
            Check.equal(List.of(), trace.scenes(), "no launch on a refused first surface");
            g.surfaceChanged(W, H);
            g.frames(5);
            int[][] refused = {{46341, 46341}, {Integer.MAX_VALUE, Integer.MAX_VALUE}, {20000, 20000}, {8193, 100},
                               {100, 8193}, {0, 0}, {-1, 5}, {Integer.MIN_VALUE, 1}};
            for (int[] s : refused) {
                g.surfaceChanged(s[0], s[1]);
                Check.equal(-1, g.frame(), "frame() after surfaceChanged(" + s[0] + ", " + s[1] + ")");
                Check.that(g.readPixels(new int[W * H]), "the last good surface is kept after " + s[0] + "x" + s[1]);
            }
            g.surfaceChanged(8192, 16);  // the cap itself is a surface
            Check.equal(-1, g.frame(), "frame() on 8192 x 16");
            Check.that(g.readPixels(new int[8192 * 16]), "readPixels of 8192 x 16");
            Check.that(!g.readPixels(new int[8192 * 16 - 1]), "readPixels of 8192 x 16 into a short array");
        }, new Expect("surfaceChanged: bad size", 1, 3));
        add("touch-flood", (data, trace) -> {
            Game g = onFirstSurface(data, trace);
            g.frames(5);
            // Warm the calls up first, so that what the JVM sets up for them is not counted.
            for (int id = 0; id < 20000; ++id) g.touch(2, -id - 1, 10, 10);
            System.gc();
            long rss = residentBytes(), heap = Runtime.getRuntime().totalMemory();
            // A million new pointers never lifted, and moves of pointers never down.
            for (int id = 1; id <= 500000; ++id) {
                g.touch(0, id * 7919, 10, 10);
                g.touch(2, -id, 10, 10);
            }
            System.gc();
            long grown = (residentBytes() - rss) - Math.max(0, Runtime.getRuntime().totalMemory() - heap);
            System.out.println("touch-flood: a million pointer ids grew the process by " + (grown >> 10) + " KB");
            Check.that(grown < 40L << 20, "a million pointer ids grew the library by " + (grown >> 20) + " MB");
            // Ups free their places: the game still takes a tap.
            for (int id = 1; id <= 500000; ++id) g.touch(1, id * 7919, 10, 10);
            g.frames(220);
            g.tap(HostTest.PLAY_X, HostTest.PLAY_Y);
            g.frames(60);
            Check.equal(List.of("Splash", "MainMenu", "GamePlaySceneCakeSelection"), trace.scenes(), "scenes");
        }, new Expect("touch of pointer .* dropped", 1, 60));
        add("refusal-flood", (data, trace) -> {
            Game g = onFirstSurface(data, trace);
            g.frames(5);
            Throwable[] failure = new Throwable[1];
            int[] pixels = new int[W * H];
            Thread other = new Thread(() -> {
                try {
                    for (int i = 0; i < 800; ++i) {
                        Check.equal(-1, g.frame(), "frame() off the rendering thread");
                        g.touch(0, 100, 100);
                        g.key(4);
                        Check.that(!g.readPixels(pixels), "readPixels off the rendering thread");
                    }
                } catch (Throwable t) {
                    failure[0] = t;
                }
            }, "not-the-renderer");
            other.start();
            other.join();
            if (failure[0] != null) throw new AssertionError("on the other thread", failure[0]);
            for (int i = 0; i < 800; ++i) Check.equal(2, g.configure(options(data, trace)), "configure once running");
            g.frames(5);
        // 800 of each within a second or two (a few more on a machine under load): a line a second per kind.
        }, new Expect("frame called off the rendering thread", 1, 3), new Expect("touch called off", 1, 3),
           new Expect("key called off", 1, 3), new Expect("readPixels called off", 1, 3),
           new Expect("configure after the first surface", 1, 3));
        add("configure-nonsense", (data, trace) -> {
            Game g = game();
            Check.equal(2, g.configure("--verbose", null), "a null option");
            Check.equal(2, g.configure("--data", data + "\0/elsewhere"), "a path with a NUL");
            Check.equal(2, g.configure("--set", "hostActivityClass=a\0b"), "a setting with a NUL");
            // The device takes the file but no line: the first line that fails says so, once.
            Check.equal(0, g.configure(HostTest.withAssets("--data", data.toString(), "--trace", "/dev/full", "--verbose")),
                        "/dev/full");
            g.surfaceChanged(W, H);
            g.frames(60);
        }, new Expect("configure: option 1 is null", 1), new Expect("holds a NUL character", 2),
           new Expect("cannot write the trace /dev/full: No space left on device", 1));
        // 2 KB a file: the launch's store file fits, the trace of ten seconds does not.
        HostTest.FILE_LIMIT.put("size-limit", 4);
        add("size-limit", (data, trace) -> {
            Game g = onFirstSurface(data, trace);
            g.frames(300);
            Check.that(Files.size(data.resolve("trace.jsonl")) <= 2048, "the trace stops at the limit");
            Check.that(Files.exists(HostTest.storeFile(data)), "the store file is written");
        }, new Expect("cannot write the trace .*trace.jsonl: File too large", 1));
    }
}

package org.sweetbakery.cakegame.test;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * What the library's sound device played: OpenAL Soft's wave writer (ALSOFT_CONF, set by the parent for each
 * case) writes it to a WAV file, 16-bit stereo at 44.1 kHz without dither, in real time.
 */
final class Wave {
    static final double RATE = 44100;
    static final int FRAME_BYTES = 4;

    /** The configuration that sends the sound to `file`. */
    static String config(Path file) {
        return "drivers = wave\nfrequency = 44100\nchannels = stereo\nsample-type = int16\ndither = false\n"
            + "[wave]\nfile = " + file + "\n";
    }

    private final Path file;

    Wave(Path file) { this.file = file; }

    static int framesFor(double seconds) { return (int) (seconds * RATE); }

    /** Where the samples begin (after the "data" chunk's header); 0 while there is no header yet. */
    private long dataStart() throws IOException {
        if (!Files.exists(file)) return 0;
        try (RandomAccessFile f = new RandomAccessFile(file.toFile(), "r")) {
            byte[] head = new byte[128];
            int n = f.read(head);
            ByteBuffer b = ByteBuffer.wrap(head).order(ByteOrder.LITTLE_ENDIAN);
            for (int i = 12; i + 8 <= n;) {
                if (head[i] == 'd' && head[i + 1] == 'a' && head[i + 2] == 't' && head[i + 3] == 'a') return i + 8;
                i += 8 + b.getInt(i + 4);
            }
            return 0;
        }
    }

    /** Sample frames written so far. */
    long frames() throws IOException {
        long start = dataStart();
        return start == 0 ? 0 : (Files.size(file) - start) / FRAME_BYTES;
    }

    /** Waits in real time (at most 30 s) until `count` frames are written. */
    void waitForFrames(long count) throws Exception {
        long end = System.nanoTime() + 30_000_000_000L;
        while (frames() < count) {
            Check.that(System.nanoTime() < end, "the sound device stalled at " + frames() + " frames");
            Thread.sleep(10);
        }
    }

    /** The left channel of frames [from, from + count), waiting until they are written. */
    double[] left(long from, int count) throws Exception {
        waitForFrames(from + count);
        long start = dataStart();
        byte[] raw = new byte[count * FRAME_BYTES];
        try (RandomAccessFile f = new RandomAccessFile(file.toFile(), "r")) {
            f.seek(start + from * FRAME_BYTES);
            f.readFully(raw);
        }
        ByteBuffer b = ByteBuffer.wrap(raw).order(ByteOrder.LITTLE_ENDIAN);
        double[] out = new double[count];
        for (int i = 0; i < count; ++i) out[i] = b.getShort(i * FRAME_BYTES);
        return out;
    }

    /** From a moment after now (when what was just asked for has reached the output), for `seconds`. */
    double[] next(double seconds) throws Exception { return left(frames() + framesFor(0.15), framesFor(seconds)); }

    /** The amplitude of one frequency (Goertzel), in sample units. */
    static double amplitude(double[] s, double hz) {
        double w = 2 * Math.PI * hz / RATE, c = 2 * Math.cos(w), a = 0, b = 0;
        for (double x : s) {
            double n = x + c * a - b;
            b = a;
            a = n;
        }
        double re = a - b * Math.cos(w), im = b * Math.sin(w);
        return s.length == 0 ? 0 : 2 * Math.sqrt(re * re + im * im) / s.length;
    }

    static double peak(double[] s) {
        double m = 0;
        for (double x : s) m = Math.max(m, Math.abs(x));
        return m;
    }
}

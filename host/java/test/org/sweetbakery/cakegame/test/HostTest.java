package org.sweetbakery.cakegame.test;

import java.io.File;
import com.sun.net.httpserver.HttpServer;
import java.net.InetSocketAddress;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;
import javax.xml.parsers.DocumentBuilderFactory;
import org.w3c.dom.Element;
import org.w3c.dom.NodeList;

/**
 * The host interface against a real JVM. Each case runs in a JVM of its own (the library keeps one game per
 * process), started with -Xcheck:jni; the parent checks its exit status and that the JVM's checker and the
 * library's log said only what the case allows. Every case plays from an APK made of the bundled pack, as an
 * Android host would hand it over: "--assets app.apk!/assets".
 *
 * Usage: HostTest CASE...   (system properties cake.hostJar, cake.testHostsJar, cake.testPrefsJar, cake.runner,
 *                           cake.libDir, cake.assets (the bundled pack, which the APK is made of) and, for
 *                           the cases that listen, cake.tones (the folder of the two tones); for the phone's library cake.gpu=true and no
 *                           cake.runner)
 */
public final class HostTest {
    private HostTest() {}

    // Design points to the pixels of a 1280 x 720 surface (exact fit, origin top left).
    static final int W = 1280, H = 720;
    static float px(float designX) { return designX * W / 960f; }
    static float py(float designY) { return H - designY * H / 640f; }
    // The centres of the main menu's play button and the exit dialog's "yes" in the bundled pack.
    static final float PLAY_X = px(640), PLAY_Y = py(330);
    static final float YES_X = px(370), YES_Y = py(235);

    // The store writes of the launch, in order (the loading scene's resets, then the four per-run flags).
    static final List<String> LAUNCH_WRITES = List.of(
        "rulesMetaResponce", "rulesExitMetaResponce", "exitImagePath", "adImagePath", "newImagePath",
        "laodingImages", "downloadAdImageComplete", "downloadExitImageComplete", "downloadThumbImageComplete",
        "touchState", "downloadBigBanner", "downloadmoreapps", "dDone", "exitVisible");

    interface Case {
        void run(Path data, Trace trace) throws Exception;
    }

    // What each case may leave in the child's output, besides nothing: a pattern and how often it appears
    // (from min to max times: a line limited to one a second may come twice on a slow machine).
    static final class Expect {
        final String pattern;
        final int min, max;
        Expect(String pattern, int count) { this(pattern, count, count); }
        Expect(String pattern, int min, int max) { this.pattern = pattern; this.min = min; this.max = max; }
    }

    // Cases whose child runs under a file-size limit (ulimit -f, in blocks of 512 bytes).
    static final Map<String, Integer> FILE_LIMIT = new LinkedHashMap<>();

    static final Map<String, Case> CASES = new LinkedHashMap<>();
    static final Map<String, List<Expect>> LOG = new LinkedHashMap<>();

    static void add(String name, Case c, Expect... log) {
        CASES.put(name, c);
        LOG.put(name, Arrays.asList(log));
    }

    static URL jar(String property) throws Exception { return new File(System.getProperty(property)).toURI().toURL(); }

    /** A host without HostPreferences: the library keeps the store file itself. */
    static Game game() throws Exception {
        return new Game(Set.of(Game.PREFS), jar("cake.hostJar"), jar("cake.testHostsJar"));
    }

    /** A host whose HostPreferences records every call (the tests' own, in front of the desktop one). */
    static Game recordingGame() throws Exception {
        return new Game(Set.of(), jar("cake.testPrefsJar"), jar("cake.hostJar"), jar("cake.testHostsJar"));
    }

    /** The desktop Java host's own HostPreferences, on the data folder's store file. */
    static Game desktopGame(Path data) throws Exception {
        Game g = new Game(Set.of(), jar("cake.hostJar"), jar("cake.testHostsJar"));
        Check.equal(Boolean.TRUE, g.callStatic(Game.PREFS, "open", new Class<?>[] {String.class},
                                               storeFile(data).toString()), "HostPreferences.open");
        return g;
    }

    @SuppressWarnings("unchecked")
    static List<String> prefsCalls(Game g) {
        return (List<String>) g.callStatic(Game.PREFS, "calls", new Class<?>[0]);
    }

    @SuppressWarnings("unchecked")
    static List<List<Object>> prefsPuts(Game g) {
        return (List<List<Object>>) g.callStatic(Game.PREFS, "puts", new Class<?>[0]);
    }

    static void hostSet(Game g, String key, Object value) {
        g.callStatic(Game.PREFS, "hostSet", new Class<?>[] {String.class, Object.class}, key, value);
    }

    /** The store writes of the trace as [key, type, value]. */
    static List<List<Object>> tracedWrites(Trace trace) {
        List<List<Object>> out = new ArrayList<>();
        for (String l : trace.events("store")) out.add(Trace.storeWrite(l));
        return out;
    }

    /** The value of the last trace write of `key`, or null. */
    static Object lastWrite(Trace trace, String key) {
        Object v = null;
        for (List<Object> w : tracedWrites(trace))
            if (w.get(0).equals(key)) v = w.get(2);
        return v;
    }

    /** From the main menu into the shopping scene: play, the first cake, the board's second board. */
    static void intoShopping(Game g, Trace trace) {
        g.tap(PLAY_X, PLAY_Y);
        g.frames(60);
        g.tap(px(96), py(240));  // cake0
        g.frames(165);
        g.tap(px(640), py(420));  // Board2: the shopping
        for (int i = 0; i < 60 && !trace.scenes().contains("GamePlaySceneShopping"); ++i) g.frames(1);
        Check.equal(List.of("Splash", "MainMenu", "GamePlaySceneCakeSelection", "GamePlayScenceSelection",
                            "GamePlaySceneShopping"), trace.scenes(), "scenes into the shopping");
    }

    // The pack inside the APK the parent made for every case ("app.apk!/assets").
    static String assets;

    /**
     * An APK's layout: the app's code beside the bundled pack under assets/, the pictures and sounds stored
     * (they are compressed already, so packaging leaves them as they are) and the rest deflated.
     */
    static Path makeApk(Path apk, Path pack) throws Exception {
        List<Path> files;
        try (Stream<Path> s = Files.walk(pack)) {
            files = s.filter(Files::isRegularFile).sorted().toList();
        }
        try (ZipOutputStream zip = new ZipOutputStream(Files.newOutputStream(apk))) {
            zip.putNextEntry(new ZipEntry("AndroidManifest.xml"));
            zip.write("<manifest package=\"org.sweetbakery.cakegame\"/>".getBytes(StandardCharsets.UTF_8));
            zip.putNextEntry(new ZipEntry("classes.dex"));
            zip.write(new byte[] {'d', 'e', 'x', '\n', '0', '3', '5', 0});
            zip.putNextEntry(new ZipEntry("lib/arm64-v8a/libcakegame.so"));
            zip.write(new byte[4096]);
            for (Path f : files) {
                byte[] bytes = Files.readAllBytes(f);
                ZipEntry e = new ZipEntry("assets/" + pack.relativize(f).toString().replace(File.separatorChar, '/'));
                String name = e.getName();
                if (name.endsWith(".png") || name.endsWith(".mp3")) {
                    CRC32 crc = new CRC32();
                    crc.update(bytes);
                    e.setMethod(ZipEntry.STORED);
                    e.setSize(bytes.length);
                    e.setCompressedSize(bytes.length);
                    e.setCrc(crc.getValue());
                }
                zip.putNextEntry(e);
                zip.write(bytes);
            }
        }
        return apk;
    }

    /** `more` with the pack named (the phone's library has no default). */
    static String[] withAssets(String... more) {
        List<String> o = new ArrayList<>(Arrays.asList(more));
        o.addAll(List.of("--assets", assets));
        return o.toArray(new String[0]);
    }

    static String[] options(Path data, Trace trace, String... more) {
        List<String> o = new ArrayList<>(List.of("--data", data.toString(), "--trace", trace.toString(), "--verbose",
                                                 "--assets", assets));
        o.addAll(Arrays.asList(more));
        return o.toArray(new String[0]);
    }

    /** A game configured with the test's options and `more`, on its first surface. */
    static Game onFirstSurface(Path data, Trace trace, String... more) throws Exception {
        Game g = game();
        Check.equal(0, g.configure(options(data, trace, more)), "configure");
        g.surfaceChanged(W, H);
        return g;
    }

    static Path storeFile(Path data) { return data.resolve("shared_prefs").resolve("settings.xml"); }

    /** What this case's sound device plays (the parent sends it to a file of its own). */
    static Wave wave() { return new Wave(Path.of(System.getProperty("cake.wave"))); }

    /** The bundled pack copied under `data`, its music and selection sound swapped for two pure tones (220 Hz
     *  and 2500 Hz), so that each can be told apart in the mix; packed into an APK, so that what is heard was
     *  read from the archive ("tones.apk!/assets"). */
    static String tonePack(Path data) throws Exception {
        Path from = Path.of(System.getProperty("cake.assets")), to = data.resolve("pack");
        try (Stream<Path> s = Files.walk(from)) {
            for (Path p : (Iterable<Path>) s::iterator) {
                Path t = to.resolve(from.relativize(p).toString());
                if (Files.isDirectory(p)) Files.createDirectories(t);
                else Files.copy(p, t);
            }
        }
        Path tones = Path.of(System.getProperty("cake.tones"));
        Files.copy(tones.resolve("music220.mp3"), to.resolve("sounds").resolve("bg.mp3"),
                   StandardCopyOption.REPLACE_EXISTING);
        Files.copy(tones.resolve("effect2500.mp3"), to.resolve("sounds").resolve("selection.mp3"),
                   StandardCopyOption.REPLACE_EXISTING);
        return makeApk(data.resolve("tones.apk"), to) + "!/assets";
    }

    /** A bool of the store file as the host reads it; null when absent. */
    static Boolean storeBool(Path data, String key) throws Exception {
        NodeList nodes = DocumentBuilderFactory.newInstance().newDocumentBuilder()
                             .parse(storeFile(data).toFile()).getElementsByTagName("boolean");
        for (int i = 0; i < nodes.getLength(); ++i) {
            Element e = (Element) nodes.item(i);
            if (e.getAttribute("name").equals(key)) return Boolean.valueOf(e.getAttribute("value"));
        }
        return null;
    }

    /** The main menu's frame from readPixels, checked to be a picture (not a blank frame) and opaque. */
    static int[] menuPicture(Game g, int w, int h) {
        int[] pixels = new int[w * h];
        Check.that(g.readPixels(pixels), "readPixels of the main menu");
        long distinct = Arrays.stream(pixels).distinct().count();
        Check.that(distinct > 50, "a main menu, not a blank frame: " + distinct + " colours");
        Check.that(Arrays.stream(pixels).allMatch(p -> (p >>> 24) == 0xFF), "opaque pixels");
        return pixels;
    }

    static {
        add("launch", (data, trace) -> {
            Game g = game();
            Check.equal(0, g.configure(options(data, trace)), "configure");
            Check.equal(List.of(), g.calls(Game.HOST), "host calls before the first surface");
            Check.that(!g.readPixels(new int[W * H]), "readPixels before the first surface");
            g.surfaceChanged(W, H);
            List<String> keys = new ArrayList<>();
            for (String l : trace.events("store")) keys.add(Trace.field(l, "key").replace("\"", ""));
            Check.that(keys.size() >= LAUNCH_WRITES.size(), "store writes at launch: " + keys);
            Check.equal(LAUNCH_WRITES, keys.subList(0, LAUNCH_WRITES.size()), "store writes at launch, in order");
            Check.equal(List.of("Splash"), trace.scenes(), "the loading screen comes first");
            Check.that(!g.readPixels(new int[W * H]), "readPixels before the first frame");
            g.framesUntilCall(Game.HOST, "showAd(1)", 300);
            g.frames(60);
            Check.equal(List.of("getUniqueID()", "showAd(1)", "loadAd(2)"), g.calls(Game.HOST),
                        "the main menu's calls, getUniqueID once");
            Check.equal(List.of("Splash", "MainMenu"), trace.scenes(), "scenes");
            for (String l : trace.events("host")) Check.equal("true", Trace.field(l, "ok"), "host call found: " + l);
        }, new Expect("SettingsStore: kept by the library in .*settings.xml", 1));
        add("missing-getUniqueID", (data, trace) -> {
            String host = "org.sweetbakery.cakegame.test.NoIdHost";
            Game g = onFirstSurface(data, trace, "--set", "hostActivityClass=" + host);
            g.framesUntilCall(host, "showAd(1)", 300);
            g.frames(30);
            Check.equal(List.of("showAd(1)", "loadAd(2)"), g.calls(host), "the menu's calls still arrive");
            String id = trace.events("host").get(0);
            Check.equal("\"getUniqueID\"", Trace.field(id, "method"), "first host lookup");
            Check.equal("false", Trace.field(id, "ok"), "getUniqueID not found");
        }, new Expect("getUniqueID", 1));
        add("throwing-loadAd", (data, trace) -> {
            String host = "org.sweetbakery.cakegame.test.ThrowingHost";
            Game g = onFirstSurface(data, trace, "--set", "hostActivityClass=" + host);
            g.framesUntilCall(host, "loadAd(2)", 300);
            // The game goes on: the menu still answers its play button.
            g.frames(30);
            g.tap(PLAY_X, PLAY_Y);
            g.frames(30);
            Check.equal(List.of("Splash", "MainMenu", "GamePlaySceneCakeSelection"), trace.scenes(), "scenes");
        }, new Expect("loadAd threw .*IllegalStateException: no ads on this host", 1));
        add("play-then-exit", (data, trace) -> {
            Game g = onFirstSurface(data, trace);
            g.frames(225);  // 7.5 s: the menu is shown and answers
            g.tap(PLAY_X, PLAY_Y);
            g.frames(60);
            Check.equal(List.of("Splash", "MainMenu", "GamePlaySceneCakeSelection"), trace.scenes(), "scenes");
            g.key(4);  // KEYCODE_BACK: the exit dialog
            g.frames(45);
            Check.equal(Boolean.TRUE, storeBool(data, "exitVisible"), "exitVisible with the dialog open");
            g.tap(YES_X, YES_Y);
            Check.equal(0, g.frame(), "frame() once the game ended itself");
            Check.equal(0, g.frame(), "frame() again");
            Check.equal(Boolean.FALSE, storeBool(data, "exitVisible"), "exitVisible in the store file");
            List<String> lines = trace.lines();
            Check.equal("\"exit\"", Trace.field(lines.get(lines.size() - 1), "ev"), "the trace ends with the exit");
        });
        add("pause-resume", (data, trace) -> {
            Game g = onFirstSurface(data, trace);
            g.frames(100);
            g.pause();
            int[] before = new int[W * H], after = new int[W * H];
            Check.that(g.readPixels(before), "readPixels");
            int lines = trace.lines().size();
            g.frames(90);
            Check.that(g.readPixels(after), "readPixels");
            Check.that(Arrays.equals(before, after), "the picture stands still while paused");
            Check.equal(lines, trace.lines().size(), "nothing happens while paused");
            Check.equal(List.of(), g.calls(Game.HOST), "no host call while paused");
            g.resume();
            // The loading screen goes on where it was: the menu comes at 6.5 s of game time.
            int more = g.framesUntilCall(Game.HOST, "showAd(1)", 300);
            Check.equal(96, more, "frames after resume until the menu");
            String menu = trace.events("scene").get(1);
            Check.equal("6.5", Trace.field(menu, "t"), "the menu's game time");
            List<String> life = trace.events("lifecycle");
            Check.equal(2, life.size(), "lifecycle lines");
            Check.equal(Trace.field(life.get(0), "f"), Trace.field(life.get(1), "f"), "no frame while paused");
        });
        add("render-thread", (data, trace) -> {
            Game g = game();  // the library loads on this thread
            Check.equal(0, g.configure(options(data, trace)), "configure");
            int w = 800, h = 480;
            Throwable[] failure = new Throwable[1];
            Thread render = new Thread(() -> {
                try {
                    g.surfaceChanged(w, h);
                    Check.that(!g.readPixels(new int[w * h]), "readPixels before the first frame");
                    g.framesUntilCall(Game.HOST, "showAd(1)", 300);
                    g.frames(30);
                    Check.that(!g.readPixels(new int[w * h - 1]), "readPixels into a short array");
                    menuPicture(g, w, h);
                } catch (Throwable t) {
                    failure[0] = t;
                }
            }, "render");
            render.start();
            render.join();
            if (failure[0] != null) throw new AssertionError("on the rendering thread", failure[0]);
            // Another thread is refused: the game stays where the rendering thread left it.
            int lines = trace.lines().size();
            Check.equal(-1, g.frame(), "frame() off the rendering thread");
            Check.equal(lines, trace.lines().size(), "no frame ran off the rendering thread");
            Check.equal(2, g.configure(options(data, trace)), "configure once the game runs");
        }, new Expect("frame called off the rendering thread", 1),
           new Expect("configure after the first surface: ignored", 1));
        add("sound-off", (data, trace) -> {
            Files.createDirectories(storeFile(data).getParent());
            Files.writeString(storeFile(data), "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n"
                + "<map>\n    <boolean name=\"soundState\" value=\"false\" />\n</map>\n");
            Wave wave = wave();
            Game g = onFirstSurface(data, trace, "--assets", tonePack(data));
            g.framesUntilCall(Game.HOST, "showAd(1)", 300);
            g.frames(30);
            List<String> volumes = trace.events("music_volume");
            Check.that(!volumes.isEmpty(), "the music's volume is set");
            for (String v : volumes) Check.equal("0.0", Trace.field(v, "value"), "music volume: " + v);
            Check.equal(Boolean.FALSE, storeBool(data, "soundState"), "soundState kept");
            // The menu shown and no frame running meanwhile (so no effect starts): nothing, no music.
            double[] menu = wave.left(wave.frames() + Wave.framesFor(1.2), Wave.framesFor(0.5));
            Check.that(Wave.peak(menu) < 50, "silent with the sound switched off: peak " + Wave.peak(menu));
        });
        add("sound", (data, trace) -> {
            Wave wave = wave();
            Game g = onFirstSurface(data, trace, "--assets", tonePack(data));
            g.frames(60);  // two seconds into the loading screen
            double[] loading = wave.next(0.4);
            Check.that(Wave.amplitude(loading, 220) < 100, "music on the loading screen: "
                       + Wave.amplitude(loading, 220));
            g.framesUntilCall(Game.HOST, "showAd(1)", 300);
            Check.equal(List.of("Splash", "MainMenu"), trace.scenes(), "scenes");
            // The menu shown and no frame running meanwhile (so no effect starts): the music alone.
            double[] music = wave.left(wave.frames() + Wave.framesFor(1.2), Wave.framesFor(0.5));
            Check.that(Wave.amplitude(music, 220) > 1500, "the music is not heard: " + Wave.amplitude(music, 220));
            Check.that(Wave.amplitude(music, 2500) < 100, "an effect with the music alone");
            // Once the menu answers, a touch anywhere plays the selection sound, over the music.
            g.frames(45);
            long touched = wave.frames();
            g.tap(px(120), 675);
            g.frames(2);
            Check.that(trace.events("effect").stream().anyMatch(l -> l.contains("sounds/selection.mp3")),
                       "the selection sound was played");
            // The loudest tenth of a second of it within a second and a half of the touch, however late a
            // loaded machine lets it start.
            double[] mixed = new double[0];
            for (int i = 0; i < 15; ++i) {
                double[] part = wave.left(touched + Wave.framesFor(0.1 * i), Wave.framesFor(0.1));
                if (Wave.amplitude(part, 2500) > Wave.amplitude(mixed, 2500)) mixed = part;
            }
            Check.that(Wave.amplitude(mixed, 2500) > 1000, "the effect is not in the mix: "
                       + Wave.amplitude(mixed, 2500));
            Check.that(Wave.amplitude(mixed, 220) > 1500, "the music stopped under the effect");
        });
        add("gpu-main-menu", (data, trace) -> {
            Game g = game();
            Check.equal(0, g.configure(options(data, trace)), "configure");
            // As GLSurfaceView does: the context is current on the rendering thread before the first surface.
            g.makeGlCurrent(W, H);
            g.surfaceChanged(W, H);
            g.framesUntilCall(Game.HOST, "showAd(1)", 300);
            g.frames(30);
            Check.equal(List.of("Splash", "MainMenu"), trace.scenes(), "scenes");
            int[] pixels = menuPicture(g, W, H);
            // The frame is in the host's GL surface, and readPixels gives it row by row from the top.
            for (int[] at : new int[][] {{5, 5}, {W / 2, H / 3}, {(int) PLAY_X, (int) PLAY_Y}, {W - 7, H - 3}})
                Check.equal(GlContext.pixel(at[0], at[1]), pixels[at[1] * W + at[0]], "pixel " + at[0] + "," + at[1]);
            GlContext.release();
        }, new Expect("drawing with .*OpenGL ES", 1));
        add("host-store", (data, trace) -> {
            Game g = recordingGame();
            Check.equal(0, g.configure(options(data, trace)), "configure");
            g.surfaceChanged(W, H);
            g.framesUntilCall(Game.HOST, "showAd(1)", 300);
            g.frames(30);
            g.tap(PLAY_X, PLAY_Y);
            g.frames(60);
            g.pause();
            List<String> calls = prefsCalls(g);
            Check.equal("flush()", calls.get(calls.size() - 1), "the last host store call after pause()");
            g.resume();
            g.frames(10);
            g.key(4);
            g.frames(45);
            g.tap(YES_X, YES_Y);
            Check.equal(0, g.frame(), "frame() once the game ended itself");
            calls = prefsCalls(g);
            Check.equal("flush()", calls.get(calls.size() - 1), "the last host store call when frame() returns 0");
            Check.that(calls.contains("getBoolean(soundState)"), "the game reads through the host: " + calls);
            List<List<Object>> traced = tracedWrites(trace);
            Check.that(traced.size() > LAUNCH_WRITES.size(), "store writes traced: " + traced.size());
            Check.equal(traced, prefsPuts(g), "every traced write is one put, same key, type and value, in order");
            Check.that(!Files.exists(data.resolve("shared_prefs")), "no store file of the library's own");
        }, new Expect("kept by the host: org.sweetbakery.cakegame.HostPreferences", 1),
           new Expect("kept by the library", 0));
        add("host-use-case", (data, trace) -> {
            Game g = recordingGame();
            Check.equal(0, g.configure(options(data, trace)), "configure");
            g.surfaceChanged(W, H);
            g.framesUntilCall(Game.HOST, "showAd(1)", 300);
            g.frames(30);
            hostSet(g, "useCase", 3);  // the host, while the main menu runs
            intoShopping(g, trace);
            g.frames(60);
            List<String> host = g.calls(Game.HOST);
            Check.equal(2L, host.stream().filter("loadAd(2)"::equals).count(), "loadAd(2) by the menu and the shopping");
            Check.that(!host.contains("showAd(2)"), "no showAd(2) with useCase 3: " + host);
            Check.equal(Boolean.TRUE, lastWrite(trace, "isOnLoading"), "the overlay stays up");
            Check.equal(Boolean.FALSE, lastWrite(trace, "BigBannerload"), "the overlay stays up");
        });
        add("host-wrong-type", (data, trace) -> {
            Game g = recordingGame();
            hostSet(g, "soundState", 0);  // an int where the game reads a bool
            Check.equal(0, g.configure(options(data, trace)), "configure");
            g.surfaceChanged(W, H);
            g.framesUntilCall(Game.HOST, "showAd(1)", 300);
            g.frames(30);
            g.tap(PLAY_X, PLAY_Y);
            g.frames(60);
            Check.equal(List.of("Splash", "MainMenu", "GamePlaySceneCakeSelection"), trace.scenes(), "the game goes on");
            List<String> volumes = trace.events("music_volume");
            Check.that(!volumes.isEmpty(), "the music's volume is set");
            for (String v : volumes) Check.equal("1.0", Trace.field(v, "value"), "the default, sound on: " + v);
        }, new Expect("getBoolean\\(\"soundState\"\\) threw java.lang.ClassCastException", 1, Integer.MAX_VALUE));
        add("host-promotion-text", (data, trace) -> {
            // The promotion metadata's bodies are stored as they came: one with a character outside the BMP,
            // one with bytes that are not UTF-8.
            byte[] cake = "cake \uD83C\uDF82 & cr\u00E8me".getBytes(StandardCharsets.UTF_8);
            byte[] bad = {'b', 'a', 'd', ' ', (byte) 0xFF, (byte) 0xFE, ' ', (byte) 0xC0, (byte) 0xAF, ' ', 'e', 'n', 'd'};
            HttpServer server = HttpServer.create(new InetSocketAddress("127.0.0.1", 0), 0);
            for (Object[] route : new Object[][] {{"/big", cake}, {"/more", bad}}) {
                byte[] body = (byte[]) route[1];
                server.createContext((String) route[0], x -> {
                    x.sendResponseHeaders(200, body.length);
                    x.getResponseBody().write(body);
                    x.close();
                });
            }
            server.start();
            try {
                String base = "http://127.0.0.1:" + server.getAddress().getPort();
                Game g = recordingGame();
                Check.equal(0, g.configure(options(data, trace, "--set", "bigBannerMetaUrl=" + base + "/big",
                                                   "--set", "moreAppsMetaUrl=" + base + "/more")), "configure");
                g.surfaceChanged(W, H);
                Map<String, Object> stored = new LinkedHashMap<>();
                for (int i = 0; i < 600 && stored.size() < 2; ++i) {
                    g.frames(1);
                    Thread.sleep(5);
                    for (List<Object> p : prefsPuts(g))
                        if (p.get(0).toString().startsWith("rulesload") && !"NULL".equals(p.get(2))) stored.put(p.get(0).toString(), p.get(2));
                }
                Check.equal("cake \uD83C\uDF82 & cr\u00E8me", stored.get("rulesloadBiggerBannerResponce"),
                            "a 4-byte UTF-8 character arrives as its surrogate pair");
                Check.equal("bad \uFFFD\uFFFD \uFFFD\uFFFD end", stored.get("rulesloadMoreAppResponce"),
                            "each byte that is not UTF-8 arrives as U+FFFD");
            } finally {
                server.stop(0);
            }
        });
        add("desktop-prefs", (data, trace) -> {
            // A store as the library writes it: a control character and a byte that is not UTF-8 as
            // references, types the game does not read.
            String before = "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n"
                + "    <boolean name=\"soundState\" value=\"false\" />\n"
                + "    <long name=\"installTime\" value=\"1700000000123\" />\n"
                + "    <string name=\"note\">a&#1;b &amp; &#x10FFFF;</string>\n"
                + "    <set name=\"seen\">\n        <string>x</string>\n    </set>\n"
                + "</map>\n";
            Files.createDirectories(storeFile(data).getParent());
            Files.writeString(storeFile(data), before);
            Game g = desktopGame(data);
            Check.equal("a\u0001b & \uDBFF\uDFFF", g.callStatic(Game.PREFS, "getString",
                        new Class<?>[] {String.class, String.class}, "note", ""), "a control character reference");
            Check.equal(0, g.configure(options(data, trace)), "configure");
            g.surfaceChanged(W, H);
            g.framesUntilCall(Game.HOST, "showAd(1)", 300);
            g.frames(30);
            for (String v : trace.events("music_volume")) Check.equal("0.0", Trace.field(v, "value"), "sound off: " + v);
            g.key(4);
            g.frames(45);
            g.tap(YES_X, YES_Y);
            Check.equal(0, g.frame(), "frame() once the game ended itself");
            String after = Files.readString(storeFile(data));
            for (String kept : new String[] {"<long name=\"installTime\" value=\"1700000000123\" />",
                                             "<set name=\"seen\">\n        <string>x</string>\n    </set>",
                                             "<string name=\"note\">a&#1;b &amp; \uDBFF\uDFFF</string>",
                                             "<boolean name=\"soundState\" value=\"false\" />",
                                             "<boolean name=\"exitVisible\" value=\"false\" />"})
                Check.that(after.contains(kept), "kept in the file: " + kept + "\n" + after);
            try (Stream<Path> files = Files.list(storeFile(data).getParent())) {
                List<String> names = files.map(p -> p.getFileName().toString()).sorted().toList();
                Check.equal(List.of("settings.xml", "settings.xml.lock"), names, "no temporary file left");
            }
            // While the desktop host holds the store, a `cakegame play` on the same folder is refused.
            ProcessBuilder second = new ProcessBuilder(System.getProperty("cake.runner"), "play", "--data",
                                                       data.toString()).redirectErrorStream(true)
                                        .redirectOutput(data.resolve("play.log").toFile());
            for (String v : List.of("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")) second.environment().remove(v);
            Check.equal(2, second.start().waitFor(), "a second game on the data folder");
            Check.that(Files.readString(data.resolve("play.log")).contains("is in use by another game"),
                       "it says why: " + Files.readString(data.resolve("play.log")));
            Check.equal(after, Files.readString(storeFile(data)), "the store left as it was");
            // The file reads back in the runner: the sound stays off.
            g.callStatic(Game.PREFS, "close", new Class<?>[0]);
            Path script = data.resolve("wait.txt");
            Files.writeString(script, "wait 1\n");
            Path runTrace = data.resolve("run.jsonl");
            Process run = new ProcessBuilder(System.getProperty("cake.runner"), "run", script.toString(), "--data",
                                             data.toString(), "--trace", runTrace.toString())
                              .redirectErrorStream(true).redirectOutput(data.resolve("run.log").toFile()).start();
            Check.equal(0, run.waitFor(), "cakegame run on the desktop host's store");
            List<String> volumes = new Trace(runTrace).events("music_volume");
            Check.that(!volumes.isEmpty(), "the run sets the music's volume");
            for (String v : volumes) Check.equal("0.0", Trace.field(v, "value"), "sound off in the run: " + v);
        });
        add("record-replay", (data, trace) -> {
            Path script = data.resolve("session.txt");
            Game g = onFirstSurface(data, trace, "--record", script.toString());
            g.frames(225);
            // A drag, and taps off the design grid: the recording moves each touch onto the replay's grid.
            g.touch(0, px(300) + 0.37f, py(200) - 0.61f);
            for (int i = 1; i <= 5; ++i) {
                g.touch(2, px(300 + 20 * i) + 0.13f * i, py(200 + 7 * i));
                g.frame();
            }
            g.touch(1, px(400) + 0.29f, py(235) + 0.5f);
            g.frames(15);
            g.tap(PLAY_X + 0.37f, PLAY_Y - 0.61f);
            g.frames(60);
            g.accelerometer(0.1f, -9.81f, 1e-7f, 12.25);
            g.pause();
            g.frames(20);
            g.resume();
            g.frames(10);
            g.key(4);  // the exit dialog
            g.frames(45);
            g.tap(YES_X + 0.2f, YES_Y + 0.45f);
            Check.equal(0, g.frame(), "the game ended itself");
            Check.equal(List.of("Splash", "MainMenu", "GamePlaySceneCakeSelection"), trace.scenes(), "scenes");
            Check.equal(2, trace.events("lifecycle").size(), "lifecycle lines");

            // The replay: the session's trace again, but for the host lookups, which find no Java host there.
            Path replay = data.resolve("replay.jsonl");
            Process p = new ProcessBuilder(System.getProperty("cake.runner"), "run", script.toString(), "--trace",
                                           replay.toString())
                            .redirectErrorStream(true).redirectOutput(data.resolve("replay.log").toFile()).start();
            Check.that(p.waitFor(60, TimeUnit.SECONDS), "the replay ends");
            Check.equal(0, p.exitValue(), "the replay's status: " + Files.readString(data.resolve("replay.log")));
            List<String> session = trace.lines(), replayed = Files.readAllLines(replay);
            Check.equal(session.size(), replayed.size(), "trace lines");
            int lookups = 0;
            for (int i = 0; i < session.size(); ++i) {
                String line = session.get(i);
                if (line.contains("\"ev\":\"host\"")) {
                    Check.that(line.endsWith(",\"ok\":true}"), "the host found: " + line);
                    line = line.replace(",\"ok\":true}", ",\"ok\":false}");
                    ++lookups;
                }
                Check.equal(line, replayed.get(i), "trace line " + (i + 1));
            }
            Check.equal(3, lookups, "host lookups");
        });
        // The phone's library holds no path of its own: the host names the pack and the data folder, or nothing
        // starts, and the log says why.
        add("paths-required", (data, trace) -> {
            Game g = game();
            Check.equal(2, g.configure("--data", data.toString()), "configure without --assets");
            Check.equal(2, g.configure("--assets", assets), "configure without --data");
            Check.equal(2, g.frame(), "frame() before an accepted configure");
            g.surfaceChanged(W, H);
            Check.equal(2, g.frame(), "frame() after a surface, still without an accepted configure");
            Check.that(!g.readPixels(new int[W * H]), "readPixels of a game that never started");
            Check.that(!Files.exists(data.resolve("shared_prefs")), "nothing written without an accepted configure");
        }, new Expect("GameNative: configure: --assets and --data are required", 2),
           new Expect("frame: no accepted configure: --assets and --data are required", 1),
           new Expect("surfaceChanged: ", 0));
        // Without the host's GL context the phone's library has nothing to draw with: the game runs, nothing
        // is drawn, and the log says so.
        add("no-gl-context", (data, trace) -> {
            Game g = game();
            Check.equal(0, g.configure(options(data, trace)), "configure");
            g.surfaceWithoutGl(W, H);
            g.frames(30);
            Check.equal(List.of("Splash"), trace.scenes(), "the game runs");
            Check.that(!g.readPixels(new int[W * H]), "readPixels with nothing drawn");
        }, new Expect("no OpenGL ES 2 context on the new surface: nothing is drawn", 1));
        add("bad-option", (data, trace) -> {
            Game g = game();
            Check.equal(2, g.configure("--frobnicate"), "unknown option");
            Check.equal(2, g.configure(withAssets("--data", data.toString(), "--set", "noSuchSetting=1")),
                        "unknown setting");
            Check.equal(2, g.configure("--data"), "missing value");
            Check.equal(2, g.configure(withAssets("--data", data.toString(), "--trace",
                                                  data.resolve("no/such/folder/trace.jsonl").toString())),
                        "a trace file that cannot be written");
            Check.equal(0, g.configure(options(data, trace)), "good options after bad ones");
            Check.that(Files.exists(data.resolve("trace.jsonl")), "the trace file is opened by configure");
        }, new Expect("configure: ", 4));
        add("bad-assets", (data, trace) -> {
            Game g = game();
            String apk = assets.substring(0, assets.indexOf('!'));
            Path codeOnly = data.resolve("code.apk");
            try (ZipOutputStream zip = new ZipOutputStream(Files.newOutputStream(codeOnly))) {
                zip.putNextEntry(new ZipEntry("classes.dex"));
                zip.putNextEntry(new ZipEntry("assets/other.txt"));
            }
            String d = data.toString();  // named too: the phone's library refuses a configure without it first
            Check.equal(2, g.configure("--data", d, "--assets", data.resolve("missing.apk") + "!/assets"),
                        "a missing archive");
            Check.equal(2, g.configure("--data", d, "--assets", apk + "!/res"), "a folder not in the archive");
            Check.equal(2, g.configure("--data", d, "--assets", codeOnly + "!/assets"), "an archive without the pack");
            Path text = Files.writeString(data.resolve("notes.zip"), "plain text, no archive");
            Check.equal(2, g.configure("--data", d, "--assets", text.toString()), "no archive at all");
            Check.equal(0, g.configure(options(data, trace)), "the APK's pack after bad ones");
            g.surfaceChanged(W, H);
            g.framesUntilCall(Game.HOST, "showAd(1)", 300);
            Check.equal(List.of("Splash", "MainMenu"), trace.scenes(), "scenes from the APK");
        }, new Expect("configure: bad --assets '.*missing.apk!/assets': no asset pack there \\(no archive .*missing.apk\\)", 1),
           new Expect("configure: bad --assets '.*app.apk!/res': no folder res in .*app.apk", 1),
           new Expect("configure: bad --assets '.*code.apk!/assets': no asset pack there \\(loadingSc.csb not found\\)", 1),
           new Expect("configure: bad --assets '.*notes.zip': .* is not a zip archive", 1));
        HostileCases.register();
    }

    // ---- the child: one case in this JVM ----

    static int child(String name) throws Exception {
        Case c = CASES.get(name);
        if (c == null) {
            System.err.println("no case " + name);
            return 2;
        }
        Path data = Files.createTempDirectory("cakehost-");
        assets = System.getProperty("cake.apk") + "!/assets";
        try {
            c.run(data, new Trace(data.resolve("trace.jsonl")));
            return 0;
        } catch (Throwable t) {
            System.err.println("CASE FAILED: " + name);
            t.printStackTrace();
            return 1;
        } finally {
            try (Stream<Path> s = Files.walk(data)) {
                s.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
            }
        }
    }

    // ---- the parent: a JVM per case, its output checked ----

    static String runCase(String name) throws Exception {
        // Each case's sound goes to a WAV file of its own, never to the machine's speakers.
        Path sound = Files.createTempDirectory("cakehost-sound-");
        try {
            Path conf = sound.resolve("alsoft.conf"), wav = sound.resolve("out.wav");
            Files.writeString(conf, Wave.config(wav));
            return runCase(name, conf, wav);
        } finally {
            try (Stream<Path> s = Files.walk(sound)) {
                s.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
            }
        }
    }

    static String runCase(String name, Path soundConf, Path wav) throws Exception {
        String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
        List<String> cmd = new ArrayList<>(List.of(java, "-Xcheck:jni",
            "-Djava.library.path=" + System.getProperty("cake.libDir"),
            "-Dcake.hostJar=" + System.getProperty("cake.hostJar"),
            "-Dcake.testHostsJar=" + System.getProperty("cake.testHostsJar"),
            "-Dcake.testPrefsJar=" + System.getProperty("cake.testPrefsJar"),
            "-Dcake.runner=" + System.getProperty("cake.runner"),
            "-Dcake.assets=" + System.getProperty("cake.assets"), "-Dcake.tones=" + System.getProperty("cake.tones"),
            "-Dcake.wave=" + wav,
            "-Dcake.apk=" + assets.replace("!/assets", ""),
            "-Dcake.gpu=" + Game.GPU,
            "-cp", System.getProperty("java.class.path"), HostTest.class.getName(), "--child", name));
        // The child writes to a file, not to a pipe read to its end: that read would wait as long as a hung
        // child does, and the time limit would never be reached.
        if (FILE_LIMIT.containsKey(name))
            cmd.addAll(0, List.of("sh", "-c", "ulimit -f " + FILE_LIMIT.get(name) + " && exec \"$0\" \"$@\""));
        Path log = Files.createTempFile("cakehost-" + name + "-", ".log");
        boolean ended;
        int status;
        String output;
        try {
            ProcessBuilder pb = new ProcessBuilder(cmd).redirectErrorStream(true).redirectOutput(log.toFile());
            pb.environment().put("ALSOFT_CONF", soundConf.toString());
            pb.environment().remove("ALSOFT_DRIVERS");
            Process p = pb.start();
            ended = p.waitFor(120, TimeUnit.SECONDS);
            if (!ended) {
                p.destroyForcibly();
                p.waitFor();
            }
            status = p.exitValue();
            output = new String(Files.readAllBytes(log), StandardCharsets.UTF_8);
        } finally {
            Files.deleteIfExists(log);
        }
        if (!ended) return "timed out\n" + output;
        if (status != 0) return "exit status " + status + "\n" + output;
        // The JVM's JNI checker must stay quiet: no pending exception, no leaked or misused reference.
        for (String line : output.split("\n")) {
            if (line.contains("WARNING in native method") || line.contains("FATAL ERROR in native method")
                || line.contains("JNI call made") || line.contains("local refs"))
                return "JNI checker: " + line + "\n" + output;
        }
        for (Expect e : LOG.get(name)) {
            long n = Arrays.stream(output.split("\n")).filter(l -> l.matches(".*" + e.pattern + ".*")).count();
            if (n < e.min || n > e.max)
                return "expected " + e.min + (e.max != e.min ? " to " + e.max : "") + " log line(s) matching '"
                       + e.pattern + "', got " + n + "\n" + output;
        }
        return null;
    }

    public static void main(String[] args) throws Exception {
        if (args.length == 2 && args[0].equals("--child")) System.exit(child(args[1]));
        List<String> names = args.length > 0 ? Arrays.asList(args) : new ArrayList<>(CASES.keySet());
        // One APK for every case, made here: a child may run under a file size limit.
        Path apkDir = Files.createTempDirectory("cakehost-apk-");
        assets = makeApk(apkDir.resolve("app.apk"), Path.of(System.getProperty("cake.assets"))) + "!/assets";
        int passed = 0, failed = 0;
        for (String name : names) {
            if (!CASES.containsKey(name)) {
                System.out.println(name + ": no such case");
                ++failed;
                continue;
            }
            String problem = runCase(name);
            if (problem == null) {
                System.out.println(name + ": ok");
                ++passed;
            } else {
                System.out.println(name + ": FAILED: " + problem);
                ++failed;
            }
        }
        System.out.println(passed + " passed, " + failed + " failed");
        try (Stream<Path> s = Files.walk(apkDir)) {
            s.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        }
        System.exit(failed == 0 ? 0 : 1);
    }
}

package org.sweetbakery.cakegame.desktop;

import java.awt.Dimension;
import java.awt.Graphics;
import java.awt.event.KeyAdapter;
import java.awt.event.KeyEvent;
import java.awt.event.MouseAdapter;
import java.awt.event.MouseEvent;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.awt.image.BufferedImage;
import java.awt.image.DataBufferInt;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.swing.JFrame;
import javax.swing.JPanel;
import javax.swing.SwingUtilities;
import javax.swing.WindowConstants;
import org.sweetbakery.cakegame.GameNative;
import org.sweetbakery.cakegame.HostPreferences;

/**
 * A desktop window around the game library that uses nothing but GameNative: the library draws each frame,
 * the window shows it (readPixels), the mouse is the finger, Escape is the back key, minimising pauses the
 * game and restoring resumes it. Frames run at 30 a second on a rendering thread of their own; the window's
 * events are handed to that thread, since every native but configure belongs to it. The settings store is
 * the host's own (HostPreferences) on DATA/shared_prefs/settings.xml.
 *
 * Usage: DesktopHost [--screen WxH] [GameNative.configure options: --assets, --data, --trace, --record, --set,
 *        --verbose]
 */
public final class DesktopHost {
    private static final long FRAME_NANOS = 1_000_000_000L / 30;

    private final int width, height;
    private final ConcurrentLinkedQueue<Runnable> events = new ConcurrentLinkedQueue<>();
    private final int[] pixels;
    private final BufferedImage shown;
    private final JPanel panel;
    private volatile boolean closing;

    private DesktopHost(int width, int height) {
        this.width = width;
        this.height = height;
        pixels = new int[width * height];
        shown = new BufferedImage(width, height, BufferedImage.TYPE_INT_ARGB);
        panel = new JPanel() {
            @Override
            protected void paintComponent(Graphics g) {
                super.paintComponent(g);
                synchronized (shown) {
                    g.drawImage(shown, 0, 0, null);
                }
            }
        };
        panel.setPreferredSize(new Dimension(width, height));
        panel.setFocusable(true);
    }

    private void open() {
        JFrame frame = new JFrame("Cake Bakery");
        frame.setDefaultCloseOperation(WindowConstants.DO_NOTHING_ON_CLOSE);
        frame.setResizable(false);
        frame.add(panel);
        MouseAdapter mouse = new MouseAdapter() {
            @Override public void mousePressed(MouseEvent e) { touch(GameNative.ACTION_DOWN, e); }
            @Override public void mouseDragged(MouseEvent e) { touch(GameNative.ACTION_MOVE, e); }
            @Override public void mouseReleased(MouseEvent e) { touch(GameNative.ACTION_UP, e); }
        };
        panel.addMouseListener(mouse);
        panel.addMouseMotionListener(mouse);
        panel.addKeyListener(new KeyAdapter() {
            @Override
            public void keyReleased(KeyEvent e) {
                if (e.getKeyCode() == KeyEvent.VK_ESCAPE) events.add(() -> GameNative.key(GameNative.KEYCODE_BACK));
                else if (e.getKeyCode() == KeyEvent.VK_BACK_SPACE)
                    events.add(() -> GameNative.key(GameNative.KEYCODE_DEL));
            }
        });
        frame.addWindowListener(new WindowAdapter() {
            @Override public void windowIconified(WindowEvent e) { events.add(GameNative::pause); }
            @Override public void windowDeiconified(WindowEvent e) { events.add(GameNative::resume); }
            @Override public void windowClosing(WindowEvent e) { closing = true; }
        });
        frame.pack();
        frame.setLocationRelativeTo(null);
        frame.setVisible(true);
        panel.requestFocusInWindow();
    }

    private void touch(int action, MouseEvent e) {
        if (!SwingUtilities.isLeftMouseButton(e)) return;
        float x = e.getX(), y = e.getY();
        events.add(() -> GameNative.touch(action, 0, x, y));
    }

    /** The rendering thread: input, one frame, the picture, then sleep out the rest of the frame. */
    private int run() throws InterruptedException {
        GameNative.surfaceChanged(width, height);
        long next = System.nanoTime();
        while (!closing) {
            for (Runnable r; (r = events.poll()) != null; ) r.run();
            int status = GameNative.frame();
            if (status != GameNative.RUNNING) return status;
            if (GameNative.readPixels(pixels)) {
                synchronized (shown) {
                    System.arraycopy(pixels, 0, ((DataBufferInt) shown.getRaster().getDataBuffer()).getData(), 0,
                                     pixels.length);
                }
                panel.repaint();
            }
            next += FRAME_NANOS;
            long wait = next - System.nanoTime();
            if (wait > 0) Thread.sleep(wait / 1_000_000, (int) (wait % 1_000_000));
            else next = System.nanoTime();  // a late frame starts the schedule again rather than rushing
        }
        // Closing the window is the host sending the app away: the store is written, then the process ends.
        GameNative.pause();
        return 0;
    }

    // The library's data folder for these options: --data, else the per-user folder it picks itself.
    static Path dataFolder(List<String> options) {
        String data = "";
        for (int i = 0; i + 1 < options.size(); ++i) {
            String o = options.get(i);
            if (o.equals("--data")) data = options.get(i + 1);
            if (List.of("--assets", "--data", "--trace", "--set").contains(o)) ++i;  // its value
        }
        if (!data.isEmpty()) return Path.of(data);
        String xdg = System.getenv("XDG_DATA_HOME"), home = System.getenv("HOME");
        Path base = xdg != null && !xdg.isEmpty() ? Path.of(xdg)
                  : Path.of(home != null && !home.isEmpty() ? home : "/tmp", ".local", "share");
        return base.resolve("cakegame");
    }

    public static void main(String[] args) throws Exception {
        int w = 960, h = 640;
        List<String> options = new ArrayList<>(Arrays.asList(args));
        int s = options.indexOf("--screen");
        if (s >= 0 && s + 1 < options.size()) {
            String size = options.get(s + 1);
            Matcher m = Pattern.compile("(\\d{1,4})x(\\d{1,4})").matcher(size);
            if (m.matches()) {
                w = Integer.parseInt(m.group(1));
                h = Integer.parseInt(m.group(2));
            }
            if (!m.matches() || w < 16 || h < 16 || w > 8192 || h > 8192) {
                System.err.println("cakegame desktop host: bad --screen '" + size + "' (expected WxH, e.g. 1280x720)");
                System.exit(2);
            }
            options.subList(s, s + 2).clear();
        }
        int rc = GameNative.configure(options.toArray(new String[0]));
        if (rc != 0) {
            System.err.println("cakegame desktop host: bad options (see the log above)");
            System.exit(rc);
        }
        // The library asks for the host's store at the first surface: it must be open by then.
        Path data = dataFolder(options);
        if (!HostPreferences.open(data.resolve("shared_prefs").resolve("settings.xml").toString())) {
            System.err.println("cakegame desktop host: the data folder " + data + " is in use by another game");
            System.exit(2);
        }
        DesktopHost host = new DesktopHost(w, h);
        SwingUtilities.invokeAndWait(host::open);
        int[] status = new int[1];
        Thread render = new Thread(() -> {
            try {
                status[0] = host.run();
            } catch (InterruptedException e) {
                status[0] = 1;
            }
        }, "render");
        render.start();
        render.join();
        // The game ended itself, or the window closed: the host ends the process.
        System.exit(status[0]);
    }
}

package org.sweetbakery.cakegame;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.charset.StandardCharsets;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.ThreadPoolExecutor;
import java.util.concurrent.TimeUnit;

/**
 * The desktop host's preferences: the settings store that the game library keeps on the host's side when
 * this class exists. Values live here, in memory; the library asks for every read and hands over every write.
 * They are kept in DATA/shared_prefs/settings.xml, in the format the library itself writes when it keeps the
 * store (so a store left by `cakegame` reads the same here, and the file written here reads back there):
 * written by a background thread after a change and at once by flush(), always whole, through a temporary
 * file and a rename. Elements of types the game does not use are kept as they were written. While a file is
 * open its advisory lock ("settings.xml.lock", the one `cakegame` takes) is held: one game per data folder.
 *
 * Without open() the values stay in memory only (said once on standard error).
 */
public final class HostPreferences {
    private HostPreferences() {}

    /** An element kept as it was written: a type the game does not read (long, float, set, ...). */
    private record Raw(String markup) {}

    private static final String HEADER = "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n";

    private static final Object state = new Object();  // guards everything below but the file writes
    private static final Map<String, Object> values = new LinkedHashMap<>();  // Boolean, Integer, String, Raw
    private static final List<String> unnamed = new ArrayList<>();  // elements without a name, kept as written
    private static Path file;
    private static FileChannel lockChannel;
    private static long changes, written;
    private static boolean writeQueued, toldMemoryOnly, toldWriteFailure;

    private static final Object writing = new Object();  // one file write at a time, the newest state each
    private static final ThreadPoolExecutor writer =
        new ThreadPoolExecutor(1, 1, 0, TimeUnit.MILLISECONDS, new LinkedBlockingQueue<>(), r -> {
            Thread t = new Thread(r, "HostPreferences writer");
            t.setDaemon(true);
            return t;
        });

    // ---- opening ----

    /**
     * Keeps the store in `settingsFile` from now on (what an earlier open kept is written out first): loads
     * it, and takes its lock. False when another process holds the lock; nothing is loaded then.
     */
    public static boolean open(String settingsFile) {
        Path f = Path.of(settingsFile).toAbsolutePath();
        close();
        synchronized (state) {
            FileChannel channel = null;
            try {
                Files.createDirectories(f.getParent());
                channel = FileChannel.open(lockPath(f), StandardOpenOption.CREATE, StandardOpenOption.WRITE);
                FileLock held;
                try {
                    held = channel.tryLock();
                } catch (OverlappingFileLockException e) {
                    held = null;
                }
                if (held == null) {
                    channel.close();
                    System.err.println("HostPreferences: " + f + " is in use by another process");
                    return false;
                }
                removeStrayTemporaries(f);
            } catch (IOException e) {
                // Not lockable (a read-only folder, say): the store still works, unguarded.
                System.err.println("HostPreferences: cannot lock " + lockPath(f) + ": " + e);
                if (channel != null) {
                    try {
                        channel.close();
                    } catch (IOException ignored) {
                        // nothing more to release
                    }
                }
                channel = null;
            }
            lockChannel = channel;
            file = f;
            writer.prestartCoreThread();  // the thread is started now, not by the game's first write
            values.clear();
            unnamed.clear();
            changes = written = 0;
            load(f);
            return true;
        }
    }

    /** Writes what is not yet written, releases the lock and forgets the file (values stay in memory). */
    public static void close() {
        synchronized (state) {
            if (file == null) return;
        }
        try {
            writeNow();
        } catch (IOException e) {
            System.err.println("HostPreferences: cannot write " + file + ": " + e);
        }
        synchronized (state) {
            if (lockChannel != null) {
                try {
                    lockChannel.close();
                } catch (IOException ignored) {
                    // the lock goes with the process anyway
                }
            }
            lockChannel = null;
            file = null;
        }
    }

    static Path lockPath(Path f) { return f.resolveSibling(f.getFileName() + ".lock"); }

    // ---- the host interface ----

    public static boolean getBoolean(String key, boolean defValue) {
        synchronized (state) {
            Object v = values.get(key);
            return v == null ? defValue : (Boolean) v;  // another type throws, as the platform's store does
        }
    }

    public static int getInt(String key, int defValue) {
        synchronized (state) {
            Object v = values.get(key);
            return v == null ? defValue : (Integer) v;
        }
    }

    public static String getString(String key, String defValue) {
        synchronized (state) {
            Object v = values.get(key);
            return v == null ? defValue : (String) v;
        }
    }

    public static void putBoolean(String key, boolean value) { put(key, value); }

    public static void putInt(String key, int value) { put(key, value); }

    public static void putString(String key, String value) { put(key, value); }

    /** Every put so far is in the file when this returns; an UncheckedIOException when it cannot be written. */
    public static void flush() {
        try {
            writeNow();
        } catch (IOException e) {
            throw new UncheckedIOException("cannot write the settings store", e);
        }
    }

    private static void put(String key, Object value) {
        if (key == null) throw new NullPointerException("key");
        synchronized (state) {
            values.put(key, value);
            ++changes;
            if (file == null) {
                if (!toldMemoryOnly) System.err.println("HostPreferences: no file opened; values kept in memory only");
                toldMemoryOnly = true;
                return;
            }
            if (writeQueued) return;
            writeQueued = true;
        }
        writer.execute(() -> {
            synchronized (state) {
                writeQueued = false;
            }
            try {
                writeNow();
            } catch (IOException e) {
                synchronized (state) {
                    if (!toldWriteFailure) System.err.println("HostPreferences: cannot write " + file + ": " + e);
                    toldWriteFailure = true;
                }
            }
        });
    }

    // ---- the file ----

    private static void writeNow() throws IOException {
        synchronized (writing) {
            Path f;
            String xml;
            long version;
            synchronized (state) {
                if (file == null || written == changes) return;
                f = file;
                xml = serialize();
                version = changes;
            }
            replaceAtomically(f, xml.getBytes(StandardCharsets.UTF_8));
            synchronized (state) {
                if (f.equals(file) && version > written) written = version;
                toldWriteFailure = false;
            }
        }
    }

    private static final String NAME_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    private static final SecureRandom random = new SecureRandom();

    // The temporary file is "settings.xml.tmp-XXXXXX", the name `cakegame` cleans up after a crash as well.
    private static void replaceAtomically(Path target, byte[] data) throws IOException {
        Path dir = target.getParent();
        Files.createDirectories(dir);
        Path tmp;
        FileChannel out;
        for (;;) {
            StringBuilder name = new StringBuilder(target.getFileName() + ".tmp-");
            for (int i = 0; i < 6; ++i) name.append(NAME_CHARS.charAt(random.nextInt(NAME_CHARS.length())));
            tmp = dir.resolve(name.toString());
            try {
                out = FileChannel.open(tmp, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE);
                break;
            } catch (java.nio.file.FileAlreadyExistsException e) {
                // another name
            }
        }
        boolean done = false;
        try {
            try (FileChannel c = out) {
                ByteBuffer b = ByteBuffer.wrap(data);
                while (b.hasRemaining()) c.write(b);
                c.force(true);
            }
            try {
                Files.setPosixFilePermissions(tmp, PosixFilePermissions.fromString("rw-rw----"));
            } catch (UnsupportedOperationException ignored) {
                // not a POSIX file system: its default mode
            }
            try {
                Files.move(tmp, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
            } catch (AtomicMoveNotSupportedException e) {
                throw new IOException("no atomic rename in " + dir, e);
            }
            done = true;
            try (FileChannel d = FileChannel.open(dir, StandardOpenOption.READ)) {
                d.force(true);  // the rename itself reaches the disk
            } catch (IOException ignored) {
                // some file systems cannot sync a folder; the file itself is synced
            }
        } finally {
            if (!done) Files.deleteIfExists(tmp);
        }
    }

    private static void removeStrayTemporaries(Path f) throws IOException {
        String prefix = f.getFileName() + ".tmp-";
        try (DirectoryStream<Path> dir = Files.newDirectoryStream(f.getParent())) {
            for (Path p : dir) {
                String n = p.getFileName().toString();
                if (n.startsWith(prefix) && n.length() == prefix.length() + 6 && Files.isRegularFile(p))
                    Files.deleteIfExists(p);
            }
        }
    }

    private static void load(Path f) {
        byte[] bytes;
        try {
            bytes = Files.readAllBytes(f);
        } catch (NoSuchFileException e) {
            return;
        } catch (IOException e) {
            setAside(f, "cannot be read: " + e);
            return;
        }
        try {
            StoreXml.read(new String(bytes, StandardCharsets.UTF_8), values, unnamed);
        } catch (IllegalArgumentException e) {
            values.clear();
            unnamed.clear();
            setAside(f, "is not a store file (" + e.getMessage() + ")");
        }
    }

    // A file that cannot be read is moved aside ("settings.xml.corrupt-N"), never overwritten silently.
    private static void setAside(Path f, String why) {
        for (int n = 1;; ++n) {
            Path aside = f.resolveSibling(f.getFileName() + ".corrupt-" + n);
            if (Files.exists(aside, java.nio.file.LinkOption.NOFOLLOW_LINKS)) continue;
            try {
                Files.move(f, aside);
                System.err.println("HostPreferences: " + f + " " + why + ": moved to " + aside + ", starting empty");
            } catch (IOException e) {
                System.err.println("HostPreferences: " + f + " " + why + " and cannot be moved aside: starting empty");
            }
            return;
        }
    }

    private static String serialize() {
        if (values.isEmpty() && unnamed.isEmpty()) return HEADER + "<map />\n";
        StringBuilder out = new StringBuilder(HEADER).append("<map>\n");
        for (Map.Entry<String, Object> e : values.entrySet()) {
            String name = StoreXml.escape(e.getKey());
            Object v = e.getValue();
            out.append("    ");
            if (v instanceof Raw r) out.append(r.markup());
            else if (v instanceof Boolean b) out.append("<boolean name=\"").append(name).append("\" value=\"").append(b).append("\" />");
            else if (v instanceof Integer i) out.append("<int name=\"").append(name).append("\" value=\"").append(i).append("\" />");
            else out.append("<string name=\"").append(name).append("\">").append(StoreXml.escape((String) v)).append("</string>");
            out.append('\n');
        }
        for (String markup : unnamed) out.append("    ").append(markup).append('\n');
        return out.append("</map>\n").toString();
    }

    static Object raw(String markup) { return new Raw(markup); }
}

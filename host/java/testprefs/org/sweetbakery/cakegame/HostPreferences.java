package org.sweetbakery.cakegame;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * A host's preferences for the tests: in memory, typed as the platform's are (a read of a key that holds
 * another type throws ClassCastException), every call recorded. The test plays the host's own side through
 * hostSet. It shadows the desktop host's class when its jar comes first in the game's class path.
 */
public final class HostPreferences {
    private HostPreferences() {}

    private static final Map<String, Object> values = new HashMap<>();
    private static final List<String> calls = new ArrayList<>();
    private static final List<List<Object>> puts = new ArrayList<>();

    public static synchronized boolean getBoolean(String key, boolean defValue) {
        calls.add("getBoolean(" + key + ")");
        Object v = values.get(key);
        return v == null ? defValue : (Boolean) v;
    }

    public static synchronized int getInt(String key, int defValue) {
        calls.add("getInt(" + key + ")");
        Object v = values.get(key);
        return v == null ? defValue : (Integer) v;
    }

    public static synchronized String getString(String key, String defValue) {
        calls.add("getString(" + key + ")");
        Object v = values.get(key);
        return v == null ? defValue : (String) v;
    }

    public static synchronized void putBoolean(String key, boolean value) { put(key, "bool", value); }

    public static synchronized void putInt(String key, int value) { put(key, "int", value); }

    public static synchronized void putString(String key, String value) { put(key, "string", value); }

    public static synchronized void flush() { calls.add("flush()"); }

    private static void put(String key, String type, Object value) {
        calls.add("put(" + key + ")");
        puts.add(List.of(key, type, value));
        values.put(key, value);
    }

    /** The host storing a value of its own (Boolean, Integer or String). */
    public static synchronized void hostSet(String key, Object value) { values.put(key, value); }

    /** Every call so far: "getInt(useCase)", "put(touchState)", "flush()". */
    public static synchronized List<String> calls() { return new ArrayList<>(calls); }

    /** Every put so far as [key, "bool" | "int" | "string", value]. */
    public static synchronized List<List<Object>> puts() { return new ArrayList<>(puts); }
}

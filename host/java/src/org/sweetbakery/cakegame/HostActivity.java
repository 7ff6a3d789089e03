package org.sweetbakery.cakegame;

import java.util.ArrayList;
import java.util.List;

/**
 * A plain host activity: the static methods the game calls for advertising and a device identifier. It
 * serves no advertising; it logs each call and keeps the list, so a host (or a test) can see what the game
 * asked for. The game calls these on its rendering thread; they return at once.
 */
public class HostActivity {
    private static final List<String> calls = new ArrayList<>();

    protected HostActivity() {}

    public static void loadAd(int kind) {
        record("loadAd(" + kind + ")");
    }

    public static void showAd(int kind) {
        record("showAd(" + kind + ")");
    }

    public static void hideAd(int kind) {
        record("hideAd(" + kind + ")");
    }

    public static String getUniqueID() {
        record("getUniqueID()");
        return "desktop-host";
    }

    /** Every call so far, in order, as "name(argument)". */
    public static synchronized List<String> calls() {
        return new ArrayList<>(calls);
    }

    protected static synchronized void record(String call) {
        calls.add(call);
        System.out.println("HostActivity: " + call);
    }
}

package org.sweetbakery.cakegame.test;

import java.util.ArrayList;
import java.util.List;

/** A host activity whose loadAd throws: the exception must not stay pending in the library. */
public final class ThrowingHost {
    private static final List<String> calls = new ArrayList<>();

    public static void loadAd(int kind) {
        synchronized (ThrowingHost.class) {
            calls.add("loadAd(" + kind + ")");
        }
        throw new IllegalStateException("no ads on this host");
    }

    public static synchronized void showAd(int kind) {
        calls.add("showAd(" + kind + ")");
    }

    public static synchronized void hideAd(int kind) {
        calls.add("hideAd(" + kind + ")");
    }

    public static synchronized String getUniqueID() {
        calls.add("getUniqueID()");
        return "throwing-host";
    }

    public static synchronized List<String> calls() {
        return new ArrayList<>(calls);
    }
}

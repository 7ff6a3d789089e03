package org.sweetbakery.cakegame.test;

import java.util.ArrayList;
import java.util.List;

/** A host activity without getUniqueID: the game must go on with its default identifier. */
public final class NoIdHost {
    private static final List<String> calls = new ArrayList<>();

    public static synchronized void loadAd(int kind) {
        calls.add("loadAd(" + kind + ")");
    }

    public static synchronized void showAd(int kind) {
        calls.add("showAd(" + kind + ")");
    }

    public static synchronized void hideAd(int kind) {
        calls.add("hideAd(" + kind + ")");
    }

    public static synchronized List<String> calls() {
        return new ArrayList<>(calls);
    }
}

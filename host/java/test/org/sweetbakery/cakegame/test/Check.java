package org.sweetbakery.cakegame.test;

import java.util.Objects;

/** Assertions that say what they expected. */
final class Check {
    private Check() {}

    static void that(boolean ok, String what) {
        if (!ok) throw new AssertionError(what);
    }

    static void equal(Object expected, Object actual, String what) {
        if (!Objects.equals(expected, actual))
            throw new AssertionError(what + ": expected <" + expected + "> but was <" + actual + ">");
    }
}

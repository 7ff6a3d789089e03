package org.sweetbakery.cakegame.test;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/** The game's trace file (one JSON object a line), read with just enough parsing for these tests. */
final class Trace {
    private final Path file;

    Trace(Path file) { this.file = file; }

    @Override
    public String toString() { return file.toString(); }

    List<String> lines() {
        try {
            return Files.exists(file) ? Files.readAllLines(file) : List.of();
        } catch (IOException e) {
            throw new AssertionError("cannot read the trace " + file, e);
        }
    }

    /** Lines of one event. */
    List<String> events(String ev) {
        List<String> out = new ArrayList<>();
        for (String l : lines())
            if (l.contains("\"ev\":\"" + ev + "\"")) out.add(l);
        return out;
    }

    /** One field's raw JSON value ("\"MainMenu\"", "6.5", "false"), or null. */
    static String field(String line, String name) {
        Matcher m = Pattern.compile("\"" + Pattern.quote(name) + "\":(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}]+)").matcher(line);
        return m.find() ? m.group(1) : null;
    }

    /** The names of the scenes entered, in order. */
    List<String> scenes() {
        List<String> out = new ArrayList<>();
        for (String l : events("scene")) out.add(field(l, "name").replace("\"", ""));
        return out;
    }
}

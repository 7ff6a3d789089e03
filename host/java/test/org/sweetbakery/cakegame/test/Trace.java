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

    /** A JSON string's text ("\"a\\nb\"" is a, newline, b). */
    static String jsonString(String raw) {
        StringBuilder out = new StringBuilder();
        for (int i = 1; i < raw.length() - 1; ++i) {
            char c = raw.charAt(i);
            if (c != '\\') {
                out.append(c);
                continue;
            }
            char e = raw.charAt(++i);
            switch (e) {
                case 'n': out.append('\n'); break;
                case 'r': out.append('\r'); break;
                case 't': out.append('\t'); break;
                case 'b': out.append('\b'); break;
                case 'f': out.append('\f'); break;
                case 'u': out.append((char) Integer.parseInt(raw.substring(i + 1, i + 5), 16)); i += 4; break;
                default: out.append(e);
            }
        }
        return out.toString();
    }

    /** A "store" line as [key, type, value], the value as Boolean, Integer or String. */
    static List<Object> storeWrite(String line) {
        String type = jsonString(field(line, "type")), raw = field(line, "value");
        Object value = type.equals("bool") ? (Object) Boolean.valueOf(raw)
                     : type.equals("int") ? (Object) Integer.valueOf(raw) : jsonString(raw);
        return List.of(jsonString(field(line, "key")), type, value);
    }

    /** The names of the scenes entered, in order. */
    List<String> scenes() {
        List<String> out = new ArrayList<>();
        for (String l : events("scene")) out.add(field(l, "name").replace("\"", ""));
        return out;
    }
}

package org.sweetbakery.cakegame;

import java.util.List;
import java.util.Map;

/**
 * The settings store's XML: a <map> of <boolean name= value= />, <int name= value= /> and
 * <string name=>text</string>, with other elements (long, float, set, ...) kept as written. The reader is
 * our own because a strict XML 1.0 parser refuses what the format holds: references to control characters
 * (&#1;, &#0;) that both the library's writer and the platform's own preferences writer produce.
 */
final class StoreXml {
    private StoreXml() {}

    /** Reads `doc` into `values` (file order) and `unnamed`; IllegalArgumentException when it is no store. */
    static void read(String doc, Map<String, Object> values, List<String> unnamed) {
        int i = skipProlog(doc, 0);
        if (!doc.startsWith("<map", i) || !(isSpace(doc, i + 4) || doc.startsWith(">", i + 4) || doc.startsWith("/>", i + 4)))
            throw new IllegalArgumentException("no <map> root");
        int tagEnd = startTagEnd(doc, i);
        if (tagEnd < 0) throw new IllegalArgumentException("unterminated <map>");
        if (doc.charAt(tagEnd - 2) == '/') return;  // <map />
        i = tagEnd;
        for (;;) {
            int lt = doc.indexOf('<', i);
            if (lt < 0) throw new IllegalArgumentException("no </map>");
            if (doc.startsWith("</map", lt)) return;
            if (doc.startsWith("<!--", lt) || doc.startsWith("<?", lt)) {
                i = skipPast(doc, lt, doc.startsWith("<!--", lt) ? "-->" : "?>");
                if (i < 0) throw new IllegalArgumentException("unterminated markup");
                continue;
            }
            if (doc.startsWith("</", lt) || doc.startsWith("<!", lt))
                throw new IllegalArgumentException("unexpected markup at " + lt);
            int end = elementEnd(doc, lt);
            if (end < 0) throw new IllegalArgumentException("unterminated element at " + lt);
            element(doc, lt, end, values, unnamed);
            i = end;
        }
    }

    // One element of <map>, doc[start, end).
    private static void element(String doc, int start, int end, Map<String, Object> values, List<String> unnamed) {
        String markup = doc.substring(start, end);
        int tagEnd = startTagEnd(doc, start);
        int n = start + 1;
        while (n < tagEnd && !isSpace(doc, n) && doc.charAt(n) != '/' && doc.charAt(n) != '>') ++n;
        String tag = doc.substring(start + 1, n);
        boolean selfClosing = doc.charAt(tagEnd - 2) == '/';
        String attrs = doc.substring(n, selfClosing ? tagEnd - 2 : tagEnd - 1);
        String name = attribute(attrs, "name");
        if (name == null) {
            unnamed.add(markup);
            return;
        }
        name = unescape(name);
        Object value = null;
        String v = attribute(attrs, "value");
        if (tag.equals("boolean") && selfClosing && v != null) {
            v = unescape(v);
            if (v.equals("true")) value = Boolean.TRUE;
            else if (v.equals("false")) value = Boolean.FALSE;
        } else if (tag.equals("int") && selfClosing && v != null) {
            try {
                value = Integer.parseInt(unescape(v));
            } catch (NumberFormatException e) {
                value = null;
            }
        } else if (tag.equals("string")) {
            value = selfClosing ? "" : stringContent(doc, tagEnd, end);
        }
        values.remove(name);  // a repeated key: the last one wins, in its place
        values.put(name, value != null ? value : HostPreferences.raw(markup));
    }

    // The text of <string>...</string>: text and CDATA; null when it holds anything else.
    private static String stringContent(String doc, int from, int end) {
        int close = doc.lastIndexOf("</", end - 1);
        if (close < from) return null;
        StringBuilder out = new StringBuilder();
        int i = from;
        while (i < close) {
            if (doc.startsWith("<![CDATA[", i)) {
                int e = doc.indexOf("]]>", i + 9);
                if (e < 0 || e > close) return null;
                out.append(doc, i + 9, e);
                i = e + 3;
            } else if (doc.charAt(i) == '<') {
                return null;
            } else {
                int lt = doc.indexOf('<', i);
                if (lt < 0 || lt > close) lt = close;
                out.append(unescape(doc.substring(i, lt)));
                i = lt;
            }
        }
        return out.toString();
    }

    // The raw value of attribute `want` in a start tag's attribute text, or null.
    private static String attribute(String attrs, String want) {
        int i = 0;
        while (i < attrs.length()) {
            while (i < attrs.length() && isSpace(attrs, i)) ++i;
            int eq = attrs.indexOf('=', i);
            if (eq < 0) return null;
            String name = attrs.substring(i, eq).trim();
            int q = eq + 1;
            while (q < attrs.length() && isSpace(attrs, q)) ++q;
            if (q >= attrs.length()) return null;
            char quote = attrs.charAt(q);
            if (quote != '"' && quote != '\'') return null;
            int close = attrs.indexOf(quote, q + 1);
            if (close < 0) return null;
            if (name.equals(want)) return attrs.substring(q + 1, close);
            i = close + 1;
        }
        return null;
    }

    static String unescape(String s) {
        if (s.indexOf('&') < 0) return s;
        StringBuilder out = new StringBuilder(s.length());
        int i = 0;
        while (i < s.length()) {
            char c = s.charAt(i);
            if (c == '&') {
                int semi = s.indexOf(';', i + 1);
                if (semi > 0 && semi - i <= 12) {
                    int cp = entity(s.substring(i + 1, semi));
                    if (cp >= 0) {
                        out.appendCodePoint(cp);
                        i = semi + 1;
                        continue;
                    }
                }
            }
            out.append(c);  // not an entity: the text as it stands
            ++i;
        }
        return out.toString();
    }

    // The code point of an entity body, or -1. Any character reference counts, control characters included.
    private static int entity(String e) {
        switch (e) {
            case "amp": return '&';
            case "lt": return '<';
            case "gt": return '>';
            case "quot": return '"';
            case "apos": return '\'';
            default: break;
        }
        if (e.length() < 2 || e.charAt(0) != '#') return -1;
        boolean hex = e.charAt(1) == 'x' || e.charAt(1) == 'X';
        String digits = e.substring(hex ? 2 : 1);
        if (digits.isEmpty() || digits.length() > 8) return -1;
        for (int k = 0; k < digits.length(); ++k)
            if (Character.digit(digits.charAt(k), hex ? 16 : 10) < 0) return -1;
        long v = Long.parseLong(digits, hex ? 16 : 10);
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return -1;
        return (int) v;
    }

    /** Entities for & < > ", a decimal reference for every control character and for U+FFFE, U+FFFF. */
    static String escape(String s) {
        StringBuilder out = new StringBuilder(s.length() + 8);
        for (int i = 0; i < s.length();) {
            int cp = s.codePointAt(i);
            i += Character.charCount(cp);
            if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone surrogate has no UTF-8
            if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF) out.append("&#").append(cp).append(';');
            else if (cp == '&') out.append("&amp;");
            else if (cp == '<') out.append("&lt;");
            else if (cp == '>') out.append("&gt;");
            else if (cp == '"') out.append("&quot;");
            else out.appendCodePoint(cp);
        }
        return out.toString();
    }

    private static boolean isSpace(String s, int i) {
        if (i >= s.length()) return false;
        char c = s.charAt(i);
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    private static int skipPast(String s, int from, String close) {
        int at = s.indexOf(close, from);
        return at < 0 ? -1 : at + close.length();
    }

    // Past the XML declaration, comments, a doctype and white space before the root.
    private static int skipProlog(String doc, int i) {
        if (doc.startsWith("\uFEFF", i)) ++i;
        for (;;) {
            while (isSpace(doc, i)) ++i;
            if (doc.startsWith("<?", i)) i = skipPast(doc, i, "?>");
            else if (doc.startsWith("<!--", i)) i = skipPast(doc, i, "-->");
            else if (doc.startsWith("<!DOCTYPE", i)) i = skipPast(doc, i, ">");
            else return i;
            if (i < 0) throw new IllegalArgumentException("unterminated prolog");
        }
    }

    // One past the '>' of the start tag at doc[lt]; quoted attribute values may hold '>'. -1 if none.
    private static int startTagEnd(String doc, int lt) {
        char quote = 0;
        for (int j = lt + 1; j < doc.length(); ++j) {
            char c = doc.charAt(j);
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return j + 1;
            }
        }
        return -1;
    }

    // One past the end of the element whose start tag is at doc[start], by one forward scan with a depth
    // count (no recursion, whatever the nesting); -1 when it does not end.
    private static int elementEnd(String doc, int start) {
        int depth = 0;
        int i = start;
        while (i >= 0 && i < doc.length()) {
            if (doc.charAt(i) != '<') {
                i = doc.indexOf('<', i);
                continue;
            }
            if (doc.startsWith("<!--", i)) {
                i = skipPast(doc, i, "-->");
            } else if (doc.startsWith("<![CDATA[", i)) {
                i = skipPast(doc, i, "]]>");
            } else if (doc.startsWith("<?", i)) {
                i = skipPast(doc, i, "?>");
            } else if (doc.startsWith("</", i)) {
                i = skipPast(doc, i, ">");
                if (i < 0 || depth == 0) return -1;
                if (--depth == 0) return i;
            } else if (doc.startsWith("<!", i)) {
                return -1;
            } else {
                int e = startTagEnd(doc, i);
                if (e < 0) return -1;
                boolean selfClosing = doc.charAt(e - 2) == '/';
                i = e;
                if (!selfClosing) ++depth;
                else if (depth == 0) return i;
            }
        }
        return -1;
    }
}

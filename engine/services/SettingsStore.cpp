#include "engine/services/SettingsStore.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"

namespace stage {

namespace {

constexpr const char* kTag = "SettingsStore";
constexpr const char* kHeader = "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n";

// XML 1.0 cannot carry bytes that are not UTF-8, nor U+FFFE / U+FFFF. Such bytes are written as references to
// the code points U+10FF80..U+10FFFF, one per byte (U+10FF00 + byte). Those code points are themselves
// written byte by byte, so that reading maps every one of them back to a byte and the text comes back exact.
constexpr char32_t kByteBase = 0x10FF00;
constexpr char32_t kByteFirst = 0x10FF80;

// Entities are decoded by us, not by pugixml: it would cut a value at "&#0;" and cannot tell our byte
// references apart. Whitespace-only text that is an element's only child is kept (a value of spaces).
constexpr unsigned kParseFlags =
    pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol | pugi::parse_ws_pcdata_single;

// Length of the well-formed UTF-8 sequence at s[i] (overlongs, surrogates and > U+10FFFF refused), 0 if none.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, min = 0x80, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, min = 0x800, cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void appendByteRef(std::string& out, unsigned char b) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "&#x10FF%02X;", b);
    out += buf;
}

// The host's own escaping (entities for & < > ", a decimal reference for every control character), plus
// byte references for what XML cannot hold. Safe both as text and as a double-quoted attribute.
std::string escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        const size_t n = decodeUtf8(s, i, cp);
        if (n == 0) {
            appendByteRef(out, static_cast<unsigned char>(s[i]));
            ++i;
            continue;
        }
        if (cp >= kByteFirst || cp == 0xFFFE || cp == 0xFFFF) {
            for (size_t k = 0; k < n; ++k) appendByteRef(out, static_cast<unsigned char>(s[i + k]));
        } else if (cp < 0x20) {
            out += "&#" + std::to_string(cp) + ';';
        } else if (cp == '&') {
            out += "&amp;";
        } else if (cp == '<') {
            out += "&lt;";
        } else if (cp == '>') {
            out += "&gt;";
        } else if (cp == '"') {
            out += "&quot;";
        } else {
            out.append(s, i, n);
        }
        i += n;
    }
    return out;
}

void appendDecoded(std::string& out, char32_t cp) {
    if (cp >= kByteFirst)
        out += static_cast<char>(cp - kByteBase);
    else
        appendUtf8(out, cp);
}

// Code point of the entity body between '&' and ';', or nothing when it is not one we know.
std::optional<char32_t> entityValue(std::string_view e) {
    if (e == "amp") return U'&';
    if (e == "lt") return U'<';
    if (e == "gt") return U'>';
    if (e == "quot") return U'"';
    if (e == "apos") return U'\'';
    if (e.size() < 2 || e[0] != '#') return std::nullopt;
    int base = 10;
    e.remove_prefix(1);
    if (e[0] == 'x' || e[0] == 'X') {
        base = 16;
        e.remove_prefix(1);
    }
    if (e.empty() || e.size() > 8) return std::nullopt;
    unsigned long v = 0;
    const auto [end, ec] = std::from_chars(e.data(), e.data() + e.size(), v, base);
    if (ec != std::errc() || end != e.data() + e.size()) return std::nullopt;
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(v);
}

std::string unescape(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        if (in[i] == '&') {
            const size_t semi = in.find(';', i + 1);
            if (semi != std::string_view::npos && semi - i <= 12) {
                if (const auto cp = entityValue(in.substr(i + 1, semi - i - 1))) {
                    appendDecoded(out, *cp);
                    i = semi + 1;
                    continue;
                }
            }
            out += '&';  // not an entity: the text as it stands
            ++i;
            continue;
        }
        // A byte code point written out as plain UTF-8 (the host rewrites references that way).
        char32_t cp;
        if (static_cast<unsigned char>(in[i]) == 0xF4) {
            const size_t n = decodeUtf8(in, i, cp);
            if (n == 4 && cp >= kByteFirst) {
                appendDecoded(out, cp);
                i += 4;
                continue;
            }
        }
        out += in[i++];
    }
    return out;
}

std::optional<SettingsStore::Value> parseKnown(const pugi::xml_node& el) {
    const std::string_view tag = el.name();
    if (tag == "string") {
        std::string text;
        for (const pugi::xml_node& c : el.children()) {
            if (c.type() == pugi::node_pcdata)
                text += unescape(c.value());
            else if (c.type() == pugi::node_cdata)
                text += c.value();
            else
                return std::nullopt;
        }
        return text;
    }
    if (el.first_child()) return std::nullopt;
    const pugi::xml_attribute attr = el.attribute("value");
    if (!attr) return std::nullopt;
    const std::string v = unescape(attr.value());
    if (tag == "boolean") {
        if (v == "true") return true;
        if (v == "false") return false;
        return std::nullopt;
    }
    if (tag == "int") {
        int n = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec == std::errc() && end == v.data() + v.size()) return n;
    }
    return std::nullopt;
}

// Attribute values hold their source text (entities undecoded). One written with single quotes may hold
// a raw '"', which would end the value once printed inside double quotes.
void requoteAttributes(pugi::xml_node node) {
    for (pugi::xml_attribute a : node.attributes()) {
        const std::string_view v = a.value();
        if (v.find_first_of("\"<") == std::string_view::npos) continue;
        std::string fixed;
        for (const char c : v) {
            if (c == '"')
                fixed += "&quot;";
            else if (c == '<')
                fixed += "&lt;";
            else
                fixed += c;
        }
        a.set_value(fixed.c_str());
    }
    for (pugi::xml_node c : node.children()) requoteAttributes(c);
}

std::string verbatim(pugi::xml_node node) {
    requoteAttributes(node);
    std::ostringstream os;
    node.print(os, "    ", pugi::format_indent | pugi::format_no_escapes, pugi::encoding_utf8, 1);
    return os.str();
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Temporary file in the target's directory, fsync, rename over the target, fsync the directory: a crash
// at any point leaves the old file or the new one. On failure the target is untouched and no temporary
// file is left behind.
bool writeAtomically(const std::string& path, const std::string& data, std::string& error) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(path).parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    std::string tmp = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0660);  // what the host gives its private preference files
    const char* step = nullptr;
    int err = 0;
    auto fail = [&](const char* what) {
        step = what;
        err = errno;
    };
    if (!writeAll(fd, data))
        fail("write");
    else if (::fsync(fd) != 0)
        fail("fsync");
    if (::close(fd) != 0 && !step) fail("close");
    if (!step && ::rename(tmp.c_str(), path.c_str()) != 0) fail("rename");
    if (step) {
        error = std::string(step) + " of " + tmp + " failed: " + std::strerror(err);
        ::unlink(tmp.c_str());
        return false;
    }
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);  // some file systems refuse this; the rename has happened either way
        ::close(dfd);
    }
    return true;
}

}  // namespace

SettingsStore::SettingsStore(std::string filePath) : path_(std::move(filePath)) { load(); }

void SettingsStore::load() {
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) {
        if (errno != ENOENT) setAside(std::string("cannot be opened: ") + std::strerror(errno));
        return;
    }
    std::string data;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    const bool readFailed = std::ferror(f);
    const int readErrno = errno;
    std::fclose(f);
    if (readFailed) {
        setAside(std::string("cannot be read: ") + std::strerror(readErrno));
        return;
    }

    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(data.data(), data.size(), kParseFlags, pugi::encoding_utf8);
    if (!result) {
        setAside(std::string("is not valid XML (") + result.description() + " at byte " +
                 std::to_string(result.offset) + ")");
        return;
    }
    const pugi::xml_node map = doc.document_element();
    if (std::string_view(map.name()) != "map") {
        setAside("has no <map> root");
        return;
    }
    for (pugi::xml_node el : map.children()) {
        if (el.type() != pugi::node_element) continue;
        Entry e;
        if (const pugi::xml_attribute name = el.attribute("name")) {
            e.named = true;
            e.key = unescape(name.value());
            e.value = parseKnown(el);
        }
        if (!e.value) e.markup = verbatim(el);
        if (e.named) {
            const auto it = index_.find(e.key);
            if (it != index_.end()) {
                entries_[it->second] = std::move(e);  // a repeated key: the last one wins, as on the host
                continue;
            }
            index_.emplace(e.key, entries_.size());
        }
        entries_.push_back(std::move(e));
    }
}

void SettingsStore::setAside(const std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int n = 1;; ++n) {
        const std::string aside = path_ + ".corrupt-" + std::to_string(n);
        if (fs::exists(fs::symlink_status(aside, ec))) continue;
        if (std::rename(path_.c_str(), aside.c_str()) == 0)
            STAGE_LOGE(kTag, "%s %s: moved to %s, starting empty", path_.c_str(), why.c_str(), aside.c_str());
        else
            STAGE_LOGE(kTag, "%s %s and cannot be moved aside (%s): starting empty, the next write replaces it",
                       path_.c_str(), why.c_str(), std::strerror(errno));
        return;
    }
}

const SettingsStore::Value* SettingsStore::find(const std::string& key) const {
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    const Entry& e = entries_[it->second];
    return e.value ? &*e.value : nullptr;
}

bool SettingsStore::getBool(const std::string& key, bool def) const {
    const Value* v = find(key);
    return v && std::holds_alternative<bool>(*v) ? std::get<bool>(*v) : def;
}

int SettingsStore::getInt(const std::string& key, int def) const {
    const Value* v = find(key);
    return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : def;
}

std::string SettingsStore::getString(const std::string& key, const std::string& def) const {
    const Value* v = find(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : def;
}

void SettingsStore::setBool(const std::string& key, bool v) { set(key, Value(v)); }
void SettingsStore::setInt(const std::string& key, int v) { set(key, Value(v)); }
void SettingsStore::setString(const std::string& key, const std::string& v) { set(key, Value(v)); }

void SettingsStore::set(const std::string& key, Value v) {
    const auto it = index_.find(key);
    if (it == index_.end()) {
        index_.emplace(key, entries_.size());
        entries_.push_back(Entry{key, true, v, {}});
        dirty_ = true;
    } else {
        Entry& e = entries_[it->second];
        // Rewriting the value already stored changes nothing on disk (the game rewrites flags every scene).
        if (!e.value || *e.value != v) {
            e.value = v;
            e.markup.clear();
            dirty_ = true;
        }
    }
    if (observer_) observer_(key, v);
}

void SettingsStore::setObserver(Observer o) { observer_ = std::move(o); }

bool SettingsStore::dirty() const { return dirty_; }

const std::string& SettingsStore::path() const { return path_; }

const char* SettingsStore::typeName(const Value& v) {
    static const char* const kNames[] = {"bool", "int", "string"};
    return kNames[v.index()];
}

std::string SettingsStore::serialize() const {
    std::string out = kHeader;
    if (entries_.empty()) return out + "<map />\n";
    out += "<map>\n";
    for (const Entry& e : entries_) {
        if (!e.value) {
            out += e.markup;
            continue;
        }
        const std::string name = escape(e.key);
        if (const bool* b = std::get_if<bool>(&*e.value)) {
            out += "    <boolean name=\"" + name + "\" value=\"" + (*b ? "true" : "false") + "\" />\n";
        } else if (const int* i = std::get_if<int>(&*e.value)) {
            out += "    <int name=\"" + name + "\" value=\"" + std::to_string(*i) + "\" />\n";
        } else {
            out += "    <string name=\"" + name + "\">" + escape(std::get<std::string>(*e.value)) + "</string>\n";
        }
    }
    out += "</map>\n";
    return out;
}

bool SettingsStore::flush() {
    if (!dirty_) return true;
    std::string error;
    if (!writeAtomically(path_, serialize(), error)) {
        if (!failureLogged_) STAGE_LOGE(kTag, "cannot write %s: %s", path_.c_str(), error.c_str());
        failureLogged_ = true;
        return false;
    }
    dirty_ = false;
    failureLogged_ = false;
    return true;
}

}  // namespace stage

#include "engine/services/SettingsStore.h"

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include <sys/stat.h>

#include <pugixml.hpp>

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/HostPreferences.h"
#include "engine/services/StoreLock.h"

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
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol |
                                 pugi::parse_ws_pcdata_single;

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
    if (cp >= kByteFirst) out += static_cast<char>(cp - kByteBase);
    else appendUtf8(out, cp);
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
            if (c.type() == pugi::node_pcdata) text += unescape(c.value());
            else if (c.type() == pugi::node_cdata) text += c.value();
            else return std::nullopt;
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

// End (one past the '>') of the element whose start tag begins at doc[start], found by one forward scan with
// a depth count: deep nesting costs neither stack nor more than one pass. npos when the markup is not an
// element the scan can follow (pugixml has already accepted the document, so that does not happen).
size_t elementEnd(std::string_view doc, size_t start) {
    size_t depth = 0;
    size_t i = start;
    auto skipPast = [&](std::string_view close) {
        const size_t at = doc.find(close, i);
        return at == std::string_view::npos ? at : at + close.size();
    };
    while (i < doc.size()) {
        if (doc[i] != '<') {
            i = doc.find('<', i);
            if (i == std::string_view::npos) return i;
            continue;
        }
        const std::string_view rest = doc.substr(i);
        if (rest.rfind("<!--", 0) == 0) {
            i = skipPast("-->");
        } else if (rest.rfind("<![CDATA[", 0) == 0) {
            i = skipPast("]]>");
        } else if (rest.rfind("<?", 0) == 0) {
            i = skipPast("?>");
        } else if (rest.rfind("</", 0) == 0) {
            i = skipPast(">");
            if (i == std::string_view::npos || depth == 0) return std::string_view::npos;
            if (--depth == 0) return i;
        } else if (rest.rfind("<!", 0) == 0) {
            return std::string_view::npos;  // a declaration inside an element is not markup we keep
        } else {
            // A start tag: attribute values may hold '>' or '/', so quoted text is skipped.
            size_t j = i + 1;
            char quote = 0;
            for (; j < doc.size(); ++j) {
                const char c = doc[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= doc.size()) return std::string_view::npos;
            const bool selfClosing = doc[j - 1] == '/';
            i = j + 1;
            if (!selfClosing) ++depth;
            else if (depth == 0) return i;
        }
        if (i == std::string_view::npos) return i;
    }
    return std::string_view::npos;
}

}  // namespace

// What identifies the file's content on disk without reading it: a rename puts a new inode in place, a
// rewrite in place changes the modification time (and mostly the size).
struct SettingsStore::DiskStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;

    static DiskStamp of(const struct stat& st) {
        return {true, st.st_dev, st.st_ino, st.st_size,
                static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    static DiskStamp at(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? of(st) : DiskStamp{};
    }
    bool operator==(const DiskStamp&) const = default;
};

// The store's own thread for the disk: it writes the newest snapshot it was given, one at a time, so the
// frame that changed a value pays only for the snapshot. A snapshot not yet started is replaced by a newer
// one. Before each write it checks that the file is still the one this store last read or wrote: if someone
// else changed it, nothing is written and the store merges first (conflicted). Every field below is guarded
// by mutex_.
class SettingsStore::Writer {
public:
    explicit Writer(std::string path) : path_(std::move(path)) {}

    ~Writer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();  // a queued snapshot is still written first
    }

    bool onDisk(uint64_t version) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return written_ == version;
    }

    uint64_t written() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return written_;
    }

    // Whether `version` must be handed over: not on disk, and not already with the writer unless its
    // attempt failed and nothing else is under way (then it is tried again).
    bool needs(uint64_t version) const {
        std::lock_guard<std::mutex> lock(mutex_);
        if (written_ == version) return false;
        if (handed_ != version) return true;
        return failed_ && !busy_ && !queued_;
    }

    // The last attempt found the file changed by someone else, and nothing is under way: time to merge.
    bool conflicted() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return conflict_ && !busy_ && !queued_;
    }

    // The file on disk is now known to be `stamp` (loaded, or read for a merge).
    void rebase(const DiskStamp& stamp) {
        std::lock_guard<std::mutex> lock(mutex_);
        base_ = stamp;
        conflict_ = false;
    }

    void submit(uint64_t version, std::string data) {
        std::unique_lock<std::mutex> lock(mutex_);
        queued_ = Snapshot{version, std::move(data)};
        handed_ = version;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                // No thread to be had (the process is out of them): write on the caller's thread instead.
                writeQueued(lock);
                return;
            }
        }
        lock.unlock();
        wake_.notify_one();
    }

    // Blocks until nothing is queued or being written; true when `version` is then on disk.
    bool waitFor(uint64_t version) {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [&] { return !busy_ && !queued_; });
        return written_ == version;
    }

private:
    struct Snapshot {
        uint64_t version;
        std::string data;
    };

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || queued_; });
            if (!queued_) return;  // stopping, and nothing left to write
            writeQueued(lock);
        }
    }

    // Writes the queued snapshot with the lock released meanwhile; called with the lock held.
    void writeQueued(std::unique_lock<std::mutex>& lock) {
        Snapshot snap = std::move(*queued_);
        queued_.reset();
        busy_ = true;
        const DiskStamp expected = base_;
        lock.unlock();
        std::string error;
        bool ok = false;
        const bool changed = DiskStamp::at(path_) != expected;
        // 0660: the mode the host gives its own preference files.
        if (!changed) ok = replaceFileAtomically(path_, snap.data, 0660, true, error);
        const DiskStamp now = ok ? DiskStamp::at(path_) : DiskStamp{};
        lock.lock();
        busy_ = false;
        failed_ = !ok;
        if (changed) {
            conflict_ = true;
            if (stop_)
                STAGE_LOGE(kTag, "%s changed on disk at the end: the last changes are not written", path_.c_str());
        } else if (ok) {
            written_ = snap.version;
            base_ = now;
            failureLogged_ = false;
        } else if (!failureLogged_) {
            // One line per run of failures: a full disk would otherwise log every frame.
            STAGE_LOGE(kTag, "cannot write %s: %s", path_.c_str(), error.c_str());
            failureLogged_ = true;
        }
        if (!queued_) idle_.notify_all();
    }

    const std::string path_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // a snapshot queued, or stopping
    std::condition_variable idle_;  // nothing queued or being written
    std::optional<Snapshot> queued_;
    uint64_t handed_ = 0;   // newest version given to the writer
    uint64_t written_ = 0;  // newest version on disk (0: the file as loaded)
    DiskStamp base_;        // the file as this store last read or wrote it
    bool busy_ = false;
    bool failed_ = false;    // the last attempt failed
    bool conflict_ = false;  // the last attempt found the file changed by someone else
    bool failureLogged_ = false;
    bool stop_ = false;
    std::thread thread_;
};

SettingsStore::SettingsStore(std::string filePath) : SettingsStore(std::move(filePath), nullptr) {}

SettingsStore::SettingsStore(std::string filePath, std::unique_ptr<HostPreferences> host)
    : path_(std::move(filePath)), writer_(std::make_unique<Writer>(path_)), host_(std::move(host)) {
    if (host_) return;  // nothing of ours on disk to look at
    lock_ = std::make_unique<StoreLock>(path_);
    if (lock_->state() == StoreLock::State::Busy) {
        const long pid = lock_->holder();
        STAGE_LOGW(kTag, "%s is in use by another process%s: what it writes is merged at each write-back",
                   path_.c_str(), pid > 0 ? (" (" + std::to_string(pid) + ")").c_str() : "");
    } else if (lock_->state() == StoreLock::State::Unavailable) {
        STAGE_LOGW(kTag, "cannot lock %s (%s): what another process writes is merged at each write-back",
                   path_.c_str(), lock_->problem().c_str());
    } else if (const int n = removeStrayTemporaries(path_)) {
        // We hold the lock, so no write of another store is under way: what is there was cut short.
        STAGE_LOGW(kTag, "removed %d temporary file%s left beside %s by an interrupted write", n, n == 1 ? "" : "s",
                   path_.c_str());
    }
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> index;
    writer_->rebase(read(entries, index));
    entries_ = std::move(entries);
    index_ = std::move(index);
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::heldElsewhere() const { return lock_ && lock_->state() == StoreLock::State::Busy; }

long SettingsStore::lockHolder() const { return lock_ ? lock_->holder() : 0; }

SettingsStore::DiskStamp SettingsStore::read(std::vector<Entry>& entries,
                                             std::unordered_map<std::string, size_t>& index) {
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) {
        if (errno != ENOENT) setAside(std::string("cannot be opened: ") + std::strerror(errno));
        return {};
    }
    struct stat st {};
    const DiskStamp stamp = ::fstat(fileno(f), &st) == 0 ? DiskStamp::of(st) : DiskStamp{};
    std::string data;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    const bool readFailed = std::ferror(f);
    const int readErrno = errno;
    std::fclose(f);
    if (readFailed) {
        setAside(std::string("cannot be read: ") + std::strerror(readErrno));
        return {};
    }
    std::string why;
    if (!parse(data, entries, index, why)) {
        entries.clear();
        index.clear();
        setAside(why);
        return {};
    }
    return stamp;
}

bool SettingsStore::parse(const std::string& data, std::vector<Entry>& entries,
                          std::unordered_map<std::string, size_t>& index, std::string& why) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(data.data(), data.size(), kParseFlags, pugi::encoding_utf8);
    if (!result) {
        why = std::string("is not valid XML (") + result.description() + " at byte " + std::to_string(result.offset) +
              ")";
        return false;
    }
    const pugi::xml_node map = doc.document_element();
    if (std::string_view(map.name()) != "map") {
        why = "has no <map> root";
        return false;
    }
    for (pugi::xml_node el : map.children()) {
        if (el.type() != pugi::node_element) continue;
        Entry e;
        if (const pugi::xml_attribute name = el.attribute("name")) {
            e.named = true;
            e.key = unescape(name.value());
            e.value = parseKnown(el);
        }
        if (!e.value) {
            // Kept as the exact bytes of the file: what the host wrote goes back to it unchanged, in one
            // copy whatever its depth.
            const ptrdiff_t nameAt = el.offset_debug();
            const size_t begin = nameAt > 0 ? static_cast<size_t>(nameAt) - 1 : std::string_view::npos;
            const size_t end = begin < data.size() && data[begin] == '<' ? elementEnd(data, begin)
                                                                         : std::string_view::npos;
            if (end == std::string_view::npos) {
                why = "holds markup that cannot be kept";
                return false;
            }
            e.markup = "    " + data.substr(begin, end - begin) + "\n";
        }
        if (e.named) {
            const auto it = index.find(e.key);
            if (it != index.end()) {
                entries[it->second] = std::move(e);  // a repeated key: the last one wins, as on the host
                continue;
            }
            index.emplace(e.key, entries.size());
        }
        entries.push_back(std::move(e));
    }
    return true;
}

void SettingsStore::merge() {
    std::vector<Entry> merged;
    std::unordered_map<std::string, size_t> index;
    const DiskStamp stamp = read(merged, index);  // a file that cannot be read is set aside
    int kept = 0;
    // A file gone since (deleted by hand, say) or set aside leaves nothing to merge with: everything the
    // store holds is written again. Otherwise ours are the keys changed since this store's last write; every
    // other key takes the file's value, or goes when the other writer removed it.
    if (stamp.exists) {
        const uint64_t onDisk = writer_->written();
        for (Entry& e : entries_) {
            if (!e.named || !e.value || e.changed <= onDisk) continue;
            ++kept;
            const auto it = index.find(e.key);
            if (it != index.end()) {
                merged[it->second] = std::move(e);
            } else {
                index.emplace(e.key, merged.size());
                merged.push_back(std::move(e));
            }
        }
        entries_ = std::move(merged);
        index_ = std::move(index);
    }
    STAGE_LOGD(kTag, "%s was changed by another writer: merged, %d key%s of this run kept", path_.c_str(), kept,
               kept == 1 ? "" : "s");
    ++version_;
    writer_->rebase(stamp);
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
    if (host_) return host_->getBool(key, def);
    const Value* v = find(key);
    return v && std::holds_alternative<bool>(*v) ? std::get<bool>(*v) : def;
}

int SettingsStore::getInt(const std::string& key, int def) const {
    if (host_) return host_->getInt(key, def);
    const Value* v = find(key);
    return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : def;
}

std::string SettingsStore::getString(const std::string& key, const std::string& def) const {
    if (host_) return host_->getString(key, def);
    const Value* v = find(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : def;
}

void SettingsStore::setBool(const std::string& key, bool v) { set(key, Value(v)); }
void SettingsStore::setInt(const std::string& key, int v) { set(key, Value(v)); }
void SettingsStore::setString(const std::string& key, const std::string& v) { set(key, Value(v)); }

void SettingsStore::set(const std::string& key, Value v) {
    if (host_) {
        // Handed over now, in call order: the host may read it back before the frame ends.
        if (const bool* b = std::get_if<bool>(&v)) host_->putBool(key, *b);
        else if (const int* i = std::get_if<int>(&v)) host_->putInt(key, *i);
        else host_->putString(key, std::get<std::string>(v));
        if (observer_) observer_(key, v);
        return;
    }
    const auto it = index_.find(key);
    if (it == index_.end()) {
        index_.emplace(key, entries_.size());
        ++version_;
        entries_.push_back(Entry{key, true, v, {}, version_});
    } else {
        Entry& e = entries_[it->second];
        // Rewriting the value already stored changes nothing on disk (the game rewrites flags every scene).
        if (!e.value || *e.value != v) {
            e.value = v;
            e.markup.clear();
            e.changed = ++version_;
        }
    }
    if (observer_) observer_(key, v);
}

void SettingsStore::setObserver(Observer o) { observer_ = std::move(o); }

bool SettingsStore::dirty() const { return !host_ && !writer_->onDisk(version_); }

const std::string& SettingsStore::path() const { return path_; }

std::string SettingsStore::describe() const {
    return host_ ? "kept by the host: " + host_->describe() + " (the library keeps no store file)"
                 : "kept by the library in " + path_;
}

std::string SettingsStore::pathIn(const std::string& writableDir) {
    std::string dir = writableDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "shared_prefs/settings.xml";
}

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

void SettingsStore::flushAsync() {
    if (host_) return;  // every write is with the host already; it commits on flush
    if (writer_->conflicted()) merge();
    // Unless the writer already has these contents, or has them on disk.
    if (writer_->needs(version_)) writer_->submit(version_, serialize());
}

bool SettingsStore::flush() {
    if (host_) return host_->flush();
    // Each round that finds the file changed by someone else merges and tries again; a writer that keeps
    // rewriting it faster than that wins the last round.
    for (int round = 0; round < 4; ++round) {
        flushAsync();
        if (writer_->waitFor(version_)) return true;
        if (!writer_->conflicted()) return false;  // an I/O failure, logged by the writer
    }
    return false;
}

}  // namespace stage

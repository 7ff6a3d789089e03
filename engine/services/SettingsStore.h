// The persisted key-value store shared with the Java host: typed bool / int / string values. When the host
// offers its own preferences (HostPreferences) the store lives there: reads ask the host, writes go to it at
// once, and flush asks it to commit. Otherwise the store keeps the host's shared-preferences XML file itself:
// writes stay in memory until a flush, the director hands the changes to the store's writer thread at the
// end of every frame (flushAsync) and waits for the disk on background and at exit (flush). File format and
// escaping: docs/settings-store.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace stage {

class HostPreferences;
class StoreLock;

class SettingsStore {
public:
    using Value = std::variant<bool, int, std::string>;
    // Sees every write (key, value) in call order, also writes that change nothing.
    using Observer = std::function<void(const std::string& key, const Value& value)>;

    // Takes the store's advisory lock (StoreLock), then loads the file when present. A file that cannot be
    // read or parsed is renamed to "<file>.corrupt-N" (one log line) and the store starts empty. With the
    // lock held, temporary files that an interrupted write left beside it are removed. Without it (another
    // process holds it: logged) the store works all the same, and the merge keeps both sides' changes.
    explicit SettingsStore(std::string filePath);
    // With `host`, the store lives on the host's side and no file is read or written.
    SettingsStore(std::string filePath, std::unique_ptr<HostPreferences> host);
    ~SettingsStore();  // finishes a write already handed to the writer thread; later changes are not written
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool getBool(const std::string& key, bool def = false) const;  // def when absent or of another type
    int getInt(const std::string& key, int def = 0) const;
    std::string getString(const std::string& key, const std::string& def = "") const;

    void setBool(const std::string& key, bool v);  // a key of another type is replaced
    void setInt(const std::string& key, int v);
    void setString(const std::string& key, const std::string& v);

    void setObserver(Observer o);
    bool onHost() const { return host_ != nullptr; }
    // Another process holds the file's lock (it was taken at open); the pid when known, else 0.
    bool heldElsewhere() const;
    long lockHolder() const;
    bool dirty() const;  // changes not yet known to be on disk (never on the host's side: it has them)
    // Writes every change made so far and returns once it is on disk: true, or false on I/O failure
    // (logged; the changes stay pending). No I/O when nothing changed. A file that someone else changed
    // since this store read or wrote it is merged first: keys this store did not change since its last
    // write take the file's values, its own changes win.
    bool flush();
    // Hands a snapshot of the changes to the writer thread and returns at once. A snapshot not yet started
    // is replaced by a newer one, so a run of changing frames costs one write at a time. After a failed
    // write the next call tries again.
    void flushAsync();
    const std::string& path() const;
    // Where the store is kept, for a log line.
    std::string describe() const;
    // Where the store of the writable folder `writableDir` lives.
    static std::string pathIn(const std::string& writableDir);

    static const char* typeName(const Value& v);  // "bool", "int" or "string"

private:
    // One element of <map>. Elements the game has no type for (<long>, <float>, <set>, malformed ones)
    // keep their markup so that a rewrite hands them back to the host unchanged.
    struct Entry {
        std::string key;
        bool named = false;
        std::optional<Value> value;
        std::string markup;
        uint64_t changed = 0;  // the store's version when this store last changed it (0: as read)
    };

    class Writer;
    struct DiskStamp;

    // Reads the file into entries; what identifies the file read (none when absent or set aside).
    DiskStamp read(std::vector<Entry>& entries, std::unordered_map<std::string, size_t>& index);
    static bool parse(const std::string& data, std::vector<Entry>& entries,
                      std::unordered_map<std::string, size_t>& index, std::string& why);
    void merge();
    void setAside(const std::string& why);
    void set(const std::string& key, Value v);
    const Value* find(const std::string& key) const;
    std::string serialize() const;

    std::string path_;
    std::vector<Entry> entries_;                     // file order, new keys appended
    std::unordered_map<std::string, size_t> index_;  // key -> entries_ position
    Observer observer_;
    uint64_t version_ = 0;             // counts the changes; the writer reports which version is on disk
    std::unique_ptr<StoreLock> lock_;  // declared before the writer: released after its final write
    std::unique_ptr<Writer> writer_;
    std::unique_ptr<HostPreferences> host_;
};

}  // namespace stage

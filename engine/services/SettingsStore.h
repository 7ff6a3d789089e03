// The persisted key-value store shared with the Java host: typed bool / int / string values kept in the
// host's shared-preferences XML file. Writes stay in memory until flush(), which the director calls at the
// end of every frame, on background and at exit. File format and escaping: docs/settings-store.md.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace stage {

class SettingsStore {
public:
    using Value = std::variant<bool, int, std::string>;
    // Sees every write (key, value) in call order, also writes that change nothing.
    using Observer = std::function<void(const std::string& key, const Value& value)>;

    // Loads the file when present. A file that cannot be read or parsed is renamed to
    // "<file>.corrupt-N" (one log line) and the store starts empty.
    explicit SettingsStore(std::string filePath);

    bool getBool(const std::string& key, bool def = false) const;  // def when absent or of another type
    int getInt(const std::string& key, int def = 0) const;
    std::string getString(const std::string& key, const std::string& def = "") const;

    void setBool(const std::string& key, bool v);  // a key of another type is replaced
    void setInt(const std::string& key, int v);
    void setString(const std::string& key, const std::string& v);

    void setObserver(Observer o);
    bool dirty() const;  // changes since the last successful flush
    bool flush();        // atomic rewrite when dirty, no I/O otherwise; false on I/O failure (logged)
    const std::string& path() const;

    static const char* typeName(const Value& v);  // "bool", "int" or "string"

private:
    // One element of <map>. Elements the game has no type for (<long>, <float>, <set>, malformed ones)
    // keep their markup so that a rewrite hands them back to the host unchanged.
    struct Entry {
        std::string key;
        bool named = false;
        std::optional<Value> value;
        std::string markup;
    };

    void load();
    void setAside(const std::string& why);
    void set(const std::string& key, Value v);
    const Value* find(const std::string& key) const;
    std::string serialize() const;

    std::string path_;
    std::vector<Entry> entries_;                    // file order, new keys appended
    std::unordered_map<std::string, size_t> index_;  // key -> entries_ position
    Observer observer_;
    bool dirty_ = false;
    bool failureLogged_ = false;  // one log line per run of failed flushes, not one per frame
};

}  // namespace stage

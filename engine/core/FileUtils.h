// Finds asset files through ordered search paths below the asset root, and owns the writable directory.
// The pack is read through its AssetSource (a folder, or a folder in a zip archive); the writable
// directory and other absolute names (downloads, captures) are real files.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace stage {

class AssetSource;

class FileUtils {
public:
    // `assetRoot` as --assets takes it (a folder, "pack.zip", "app.apk!/assets"); the pack is opened from
    // it unless `source` is the pack already opened. writableDir is created if missing.
    FileUtils(std::string assetRoot, const std::string& writableDir,
              std::shared_ptr<const AssetSource> source = nullptr);
    // Reading the pack only: no writable directory (the asset checker writes nothing).
    explicit FileUtils(std::shared_ptr<const AssetSource> source);

    void addSearchPath(const std::string& dir);  // appended after those already present
    const std::vector<std::string>& searchPaths() const;

    // A relative name is looked for under each search path in order (root/path/name), then under the root;
    // an absolute name is taken as it is. "" when no regular file is found (callers log). Inside an archive
    // the path is "ARCHIVE!/FOLDER/name": a name for messages and keys, which readFile takes back.
    // The asset folders do not change while the game runs, so a relative name (or an absolute one inside
    // the asset root) is resolved once, until a search path is added or the pack reloaded; other absolute
    // names (downloads, captures) and folders that hold the writable directory are looked at on every
    // call. Safe to call from any thread.
    std::string fullPathFor(const std::string& name) const;
    bool isFileExist(const std::string& name) const;
    std::optional<std::string> readFile(const std::string& name) const;  // the bytes; nullopt if missing

    // Opens the pack again from its root (a rebuilt archive is indexed anew) and forgets every name
    // resolved so far: the player's reload. Keeps the pack it has when the root cannot be opened now.
    void reloadAssets();
    std::shared_ptr<const AssetSource> assetSource() const;

    std::string writablePath() const;  // absolute, ends with '/'; "" when reading only
    const std::string& assetRoot() const;

private:
    struct Located {
        std::string path;  // "" : not found
        std::string rel;   // the name in the pack, when it is there
        bool inPack = false;
    };
    Located locate(const std::string& name) const;
    Located resolve(const std::string& name) const;
    bool holdsWritable(const std::string& dir) const;
    void setRoot();

    std::string assetRoot_;
    std::string spec_;  // what the pack is opened again from
    std::string writablePath_;
    std::string assetPrefix_;  // the asset root with a final '/', when it is absolute
    bool writableInAssets_ = false;
    std::vector<std::string> searchPaths_;
    std::shared_ptr<const AssetSource> source_;
    bool cacheable_ = true;  // no searched folder holds the writable directory
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, Located> resolved_;  // relative name -> where ("" for none)
};

}  // namespace stage

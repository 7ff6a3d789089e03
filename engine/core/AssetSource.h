// Where the asset pack's files come from: a folder on disk, or a folder inside a zip archive (an Android
// app's APK holds its pack under "assets/"). Every read of the pack goes through one of these; the
// writable folder is always a real folder and never one of them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stage {

class AssetSource {
public:
    virtual ~AssetSource() = default;

    // `name` is relative to the pack's root, '/'-separated. Safe to call from any thread.
    virtual bool contains(const std::string& name) const = 0;  // a regular file
    // The file's bytes; nullopt when it is missing or cannot be read (then with one log line naming it,
    // unless it is simply missing).
    virtual std::optional<std::string> read(const std::string& name) const = 0;
    virtual std::vector<std::string> list() const = 0;  // every file's name, sorted
    // As the option names it: "/abs/pack" for a folder, "/abs/app.apk!/assets" for a folder in an archive.
    virtual const std::string& location() const = 0;
    virtual bool archived() const = 0;
};

// `--assets` as a user or a host writes it: a folder; an archive file ("pack.zip", "app.apk"), its root
// being the pack; or "ARCHIVE!/FOLDER" ("app.apk!/assets"). Relative paths count from the working folder.
// Null with the reason when the archive is missing or is not a zip, when the folder is not in it, or when
// neither a folder nor an archive is there.
std::shared_ptr<const AssetSource> openAssetSource(const std::string& location, std::string& error);

// A folder as the pack, whether or not it exists (a missing one holds nothing).
std::shared_ptr<const AssetSource> folderSource(std::string root);

// A whole file on disk; nullopt when it cannot be opened or read (one log line when it exists).
std::optional<std::string> readDiskFile(const std::string& path);

// The location names an archive rather than a folder (a file, or a path with "!/" whose head is a file).
bool namesArchive(const std::string& location);

// What a host's --assets must hold: the game registers its own test (the engine does not know which files
// make its pack). False with what is missing.
using AssetPackCheck = std::function<bool(const AssetSource& source, std::string& missing)>;
void setAssetPackCheck(AssetPackCheck check);
// openAssetSource, then `check` (by default the registered one): null with a message that names the
// option's value ("bad --assets 'app.apk!/assets': no folder assets in /abs/app.apk").
std::shared_ptr<const AssetSource> openAssetPack(const std::string& location, std::string& error,
                                                 const AssetPackCheck& check = {});

}  // namespace stage

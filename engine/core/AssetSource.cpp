/*
 * Turns a location string into a source of pack files, backed by a plain folder or by a zip
 * archive. openAssetPack calls openAssetSource, which tries a directory first, then splits the
 * string into archive and inner folder and leaves the archive to ZipSource. The resulting source
 * must then pass a check, either the caller's or the one registered for the whole process.
 * Failures come back as a null pointer with a reason in the error string.
 */
#include "engine/core/AssetSource.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/core/ZipSource.h"

namespace stage {

namespace {

namespace fs = std::filesystem;

bool isRegularFile(const std::string& path) {
    // With an error code the query does not throw: a missing or unreachable path simply counts as
    // no regular file.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The pack as loose files below a folder.
class FolderSource final : public AssetSource {
public:
    explicit FolderSource(std::string root) : root_(std::move(root)) {}

    bool contains(const std::string& name) const override { return isRegularFile(pathOf(name)); }

    std::optional<std::string> read(const std::string& name) const override { return readDiskFile(pathOf(name)); }

    std::vector<std::string> list() const override {
        std::vector<std::string> names;
        std::error_code ec;
        // A root that cannot be opened gives an empty list, and an error while walking ends the
        // walk with the names found so far.
        for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_regular_file(ec)) names.push_back(fs::relative(it->path(), root_, ec).generic_string());
        }
        // Directory iteration has no fixed order, so sorting is what makes the list repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::string& location() const override { return root_; }
    bool archived() const override { return false; }

private:
    std::string pathOf(const std::string& name) const {
        // With an empty root, names are used as they stand, so relative ones count from the
        // working folder.
        if (root_.empty()) return name;
        return root_.back() == '/' ? root_ + name : root_ + '/' + name;
    }

    std::string root_;
};

// A local static is built on first use, so a check can be registered even from another file's
// static constructor.
AssetPackCheck& packCheck() {
    static AssetPackCheck check;
    return check;
}

std::string absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// Splits "ARCHIVE!/FOLDER" at the first "!" whose head is a file; a plain file is an archive with the pack
// at its root. False when no archive is named.
bool splitArchive(const std::string& location, std::string& archive, std::string& folder) {
    for (size_t bang = location.find('!'); bang != std::string::npos; bang = location.find('!', bang + 1)) {
        // A "!" counts only at the end or before "/", so "a!b.zip!/assets" skips the first one
        // and, if a!b.zip is a file, splits into "a!b.zip" and "/assets".
        if (bang + 1 < location.size() && location[bang + 1] != '/') continue;
        if (!isRegularFile(location.substr(0, bang))) continue;
        archive = location.substr(0, bang);
        folder = location.substr(std::min(bang + 1, location.size()));
        return true;
    }
    // No "!" served as a separator, so the whole string may still be a file, even one with "!" in
    // its name.
    if (!isRegularFile(location)) return false;
    archive = location;
    folder.clear();
    return true;
}

}  // namespace

std::shared_ptr<const AssetSource> folderSource(std::string root) {
    return std::make_shared<FolderSource>(std::move(root));
}

std::optional<std::string> readDiskFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // A file that is simply absent stays silent, since callers may probe for it; only one that
        // exists but will not open is logged.
        if (isRegularFile(path)) STAGE_LOGE("FileUtils", "cannot open %s", path.c_str());
        return std::nullopt;
    }
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    // fread returns 0 both at the end and on an error, so the stream is asked which it was, before
    // fclose makes it unusable. Partial data is never returned.
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) {
        STAGE_LOGE("FileUtils", "cannot read %s", path.c_str());
        return std::nullopt;
    }
    return data;
}

bool namesArchive(const std::string& location) {
    std::error_code ec;
    if (fs::is_directory(location, ec)) return false;
    std::string archive, folder;
    // The second test also accepts "gone.apk!/assets" when no such archive exists.
    return splitArchive(location, archive, folder) || location.find("!/") != std::string::npos;
}

std::shared_ptr<const AssetSource> openAssetSource(const std::string& location, std::string& error) {
    std::error_code ec;
    if (location.empty()) {
        error = "no asset folder or archive named";
        return nullptr;
    }
    if (fs::is_directory(location, ec)) return std::make_shared<FolderSource>(location);
    std::string archive, folder;
    if (!splitArchive(location, archive, folder)) {
        const size_t bang = location.find("!/");
        error = bang == std::string::npos ? "no asset pack there (no folder or archive of that name)"
                                          : "no asset pack there (no archive " + location.substr(0, bang) + ")";
        return nullptr;
    }
    // "/assets/" and "assets" are one folder; one that climbs out of the archive is none.
    while (!folder.empty() && folder.front() == '/') folder.erase(0, 1);
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    // The match is on text, so any ".." refuses the folder, even inside a longer name. An empty
    // folder passes and means the archive's root.
    if (folder == "." || folder.find("..") != std::string::npos || folder.find("//") != std::string::npos) {
        error = "bad folder " + folder + " in " + archive;
        return nullptr;
    }
    return ZipSource::open(absolute(archive), folder, error);
}

void setAssetPackCheck(AssetPackCheck check) { packCheck() = std::move(check); }

std::shared_ptr<const AssetSource> openAssetPack(const std::string& location, std::string& error,
                                                 const AssetPackCheck& check) {
    // A check passed in replaces the registered one rather than adding to it; if both are empty,
    // any source that opens is accepted.
    const AssetPackCheck& holdsPack = check ? check : packCheck();
    std::string why;
    auto source = openAssetSource(location, why);
    if (source && holdsPack && !holdsPack(*source, why)) {
        error = "bad --assets '" + location + "': no asset pack there (" + why + ")";
        return nullptr;
    }
    if (!source) error = "bad --assets '" + location + "': " + why;
    return source;
}

}  // namespace stage

#include "engine/core/FileUtils.h"

#include <filesystem>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/core/AssetSource.h"

namespace stage {

namespace {

namespace fs = std::filesystem;

// Joins with one slash: "a" and "b" give "a/b", and so do "a/" and "b". An absolute name replaces
// the directory.
std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (name.empty()) return dir;
    if (name.front() == '/') return name;
    return dir.back() == '/' ? dir + name : dir + '/' + name;
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    // With an error code, a failed check counts as no file instead of throwing.
    return fs::is_regular_file(path, ec);
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::shared_ptr<const AssetSource> openOrEmpty(const std::string& location) {
    std::string error;
    if (auto source = openAssetSource(location, error)) return source;
    // A folder that is not there holds nothing, as before; only a broken archive is worth a line.
    if (namesArchive(location)) STAGE_LOGE("FileUtils", "cannot read the asset pack: %s", error.c_str());
    return folderSource(location);
}

}  // namespace

FileUtils::FileUtils(std::string assetRoot, const std::string& writableDir, std::shared_ptr<const AssetSource> source)
    : spec_(std::move(assetRoot)), source_(source ? std::move(source) : openOrEmpty(spec_)) {
    std::error_code ec;
    fs::path dir = fs::absolute(writableDir.empty() ? fs::path(".") : fs::path(writableDir), ec);
    dir = dir.lexically_normal();
    fs::create_directories(dir, ec);
    if (ec) STAGE_LOGE("FileUtils", "cannot create writable directory %s: %s", dir.c_str(), ec.message().c_str());
    writablePath_ = dir.string();
    if (writablePath_.empty() || writablePath_.back() != '/') writablePath_ += '/';
    setRoot();
}

FileUtils::FileUtils(std::shared_ptr<const AssetSource> source) : source_(std::move(source)) {
    spec_ = source_->location();
    setRoot();
}

void FileUtils::setRoot() {
    assetRoot_ = source_->location();
    cacheable_ = source_->archived() || !holdsWritable(assetRoot_);
    assetPrefix_.clear();
    if (!assetRoot_.empty() && assetRoot_.front() == '/')
        assetPrefix_ = assetRoot_.back() == '/' ? assetRoot_ : assetRoot_ + '/';
    // The writable folder may lie inside a pack folder (never inside an archive, though beside one).
    writableInAssets_ = !writablePath_.empty() && !assetPrefix_.empty() && startsWith(writablePath_, assetPrefix_);
}

bool FileUtils::holdsWritable(const std::string& dir) const {
    if (writablePath_.empty()) return false;
    std::error_code ec;
    std::string abs = fs::absolute(fs::path(dir.empty() ? "." : dir), ec).lexically_normal().string();
    if (ec) return true;
    if (abs.empty() || abs.back() != '/') abs += '/';
    return startsWith(writablePath_, abs);
}

void FileUtils::addSearchPath(const std::string& dir) {
    std::lock_guard lock(mutex_);
    searchPaths_.push_back(dir);
    // An archive cannot hold the writable directory; an absolute search path is a folder on disk.
    const bool onDisk = !source_->archived() || (!dir.empty() && dir.front() == '/');
    if (onDisk && holdsWritable(join(assetRoot_, dir))) cacheable_ = false;
    // The new path comes before the root: names missing or found at the root may now resolve there.
    resolved_.clear();
}

const std::vector<std::string>& FileUtils::searchPaths() const { return searchPaths_; }

FileUtils::Located FileUtils::locate(const std::string& name) const {
    if (name.empty()) return {};
    const bool absolute = name.front() == '/';
    // An absolute name is remembered only inside the asset root (the paths this class hands out); elsewhere
    // (downloads, captures) it is looked at anew.
    const bool inAssets = absolute && !assetPrefix_.empty() && startsWith(name, assetPrefix_) &&
                          !(writableInAssets_ && startsWith(name, writablePath_)) &&
                          name.find("/..") == std::string::npos;
    if (absolute && !inAssets) return isRegularFile(name) ? Located{name, "", false} : Located{};
    std::lock_guard lock(mutex_);
    if (!cacheable_) return resolve(name);
    if (auto it = resolved_.find(name); it != resolved_.end()) return it->second;
    Located found = resolve(name);
    resolved_.emplace(name, found);
    return found;
}

// Under the lock.
FileUtils::Located FileUtils::resolve(const std::string& name) const {
    if (name.front() == '/') {
        // Inside the asset root (locate saw to it).
        std::string rel = name.substr(assetPrefix_.size());
        return source_->contains(rel) ? Located{name, rel, true} : Located{};
    }
    for (const std::string& dir : searchPaths_) {
        // An absolute search path stands on its own; a relative one lies below the asset root.
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate = join(dir, name);
            if (isRegularFile(candidate)) return {candidate, "", false};
            continue;
        }
        std::string rel = join(dir, name);
        if (source_->contains(rel)) return {join(assetRoot_, rel), rel, true};
    }
    return source_->contains(name) ? Located{join(assetRoot_, name), name, true} : Located{};
}

std::string FileUtils::fullPathFor(const std::string& name) const { return locate(name).path; }

bool FileUtils::isFileExist(const std::string& name) const { return !locate(name).path.empty(); }

std::optional<std::string> FileUtils::readFile(const std::string& name) const {
    const Located found = locate(name);
    if (found.path.empty()) return std::nullopt;
    if (!found.inPack) return readDiskFile(found.path);
    return assetSource()->read(found.rel);
}

void FileUtils::reloadAssets() {
    std::string error;
    auto fresh = openAssetSource(spec_, error);
    std::lock_guard lock(mutex_);
    if (fresh) {
        source_ = std::move(fresh);
        // The same root opens as the same kind at the same place: only a moved one needs its prefix again.
        if (source_->location() != assetRoot_) setRoot();
    } else {
        STAGE_LOGE("FileUtils", "cannot open the asset pack again (%s): the one read so far stays", error.c_str());
    }
    resolved_.clear();
}

std::shared_ptr<const AssetSource> FileUtils::assetSource() const {
    std::lock_guard lock(mutex_);
    return source_;
}

std::string FileUtils::writablePath() const { return writablePath_; }

const std::string& FileUtils::assetRoot() const { return assetRoot_; }

}  // namespace stage

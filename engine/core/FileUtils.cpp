/*
 * Turns asset names into paths of existing regular files and reads them whole. The constructor
 * settles the absolute writable directory first, because the decision whether lookups may be
 * cached compares folders with it. Lookups go through fullPathFor, which answers from the cache
 * when allowed and otherwise through resolve; isFileExist and readFile build on it. One mutex
 * guards the search paths and the cache while paths are added or relative names looked up.
 */
#include "engine/core/FileUtils.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/base/Log.h"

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

}  // namespace

FileUtils::FileUtils(std::string assetRoot, const std::string& writableDir) : assetRoot_(std::move(assetRoot)) {
    std::error_code ec;
    fs::path dir = fs::absolute(writableDir.empty() ? fs::path(".") : fs::path(writableDir), ec);
    dir = dir.lexically_normal();
    fs::create_directories(dir, ec);
    if (ec) STAGE_LOGE("FileUtils", "cannot create writable directory %s: %s", dir.c_str(), ec.message().c_str());
    writablePath_ = dir.string();
    // The final slash makes prefix tests stop at folder borders: "/data/app/" does not match
    // "/data/app2/".
    if (writablePath_.empty() || writablePath_.back() != '/') writablePath_ += '/';
    cacheable_ = !holdsWritable(assetRoot_);
    if (!assetRoot_.empty() && assetRoot_.front() == '/')
        assetPrefix_ = assetRoot_.back() == '/' ? assetRoot_ : assetRoot_ + '/';
}

// True when dir is the writable directory or one of its parents: "/data" becomes "/data/", which
// begins "/data/files/". A path that cannot be made absolute counts as holding it, which only
// turns caching off.
bool FileUtils::holdsWritable(const std::string& dir) const {
    std::error_code ec;
    std::string abs = fs::absolute(fs::path(dir.empty() ? "." : dir), ec).lexically_normal().string();
    if (ec) return true;
    if (abs.empty() || abs.back() != '/') abs += '/';
    return writablePath_.compare(0, abs.size(), abs) == 0;
}

void FileUtils::addSearchPath(const std::string& dir) {
    std::lock_guard lock(mutex_);
    searchPaths_.push_back(dir);
    // Caching is never turned back on, since search paths are only added.
    if (holdsWritable(join(assetRoot_, dir))) cacheable_ = false;
    // The new path comes before the root: names missing or found at the root may now resolve there.
    resolved_.clear();
}

const std::vector<std::string>& FileUtils::searchPaths() const { return searchPaths_; }

std::string FileUtils::fullPathFor(const std::string& name) const {
    if (name.empty()) return "";
    const bool absolute = name.front() == '/';
    // An absolute name is remembered only inside the asset root (the paths this class hands out); elsewhere
    // (downloads, captures) it is looked at anew.
    const bool inAssets = absolute && !assetPrefix_.empty() &&
                          name.compare(0, assetPrefix_.size(), assetPrefix_) == 0 &&
                          name.compare(0, writablePath_.size(), writablePath_) != 0 &&
                          name.find("/..") == std::string::npos;
    if (absolute && !inAssets) return isRegularFile(name) ? name : "";
    std::lock_guard lock(mutex_);
    // resolve reads searchPaths_, so the lock is held even when nothing is cached.
    if (!cacheable_) return resolve(name);
    if (auto it = resolved_.find(name); it != resolved_.end()) return it->second;
    std::string path = resolve(name);
    // A miss is stored as "" too, so an absent name is not searched for again until a path is
    // added.
    resolved_.emplace(name, path);
    return path;
}

std::string FileUtils::resolve(const std::string& name) const {
    if (name.front() == '/') return isRegularFile(name) ? name : "";
    for (const std::string& dir : searchPaths_) {
        // An absolute search path stands on its own; a relative one lies below the asset root.
        std::string candidate = join(join(assetRoot_, dir), name);
        if (isRegularFile(candidate)) return candidate;
    }
    std::string candidate = join(assetRoot_, name);
    return isRegularFile(candidate) ? candidate : "";
}

bool FileUtils::isFileExist(const std::string& name) const { return !fullPathFor(name).empty(); }

std::optional<std::string> FileUtils::readFile(const std::string& name) const {
    const std::string path = fullPathFor(name);
    if (path.empty()) return std::nullopt;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        STAGE_LOGE("FileUtils", "cannot open %s", path.c_str());
        return std::nullopt;
    }
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    // fread returns 0 both at the end and on an error; ferror tells them apart, so a partial read
    // is not returned as the file.
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) {
        STAGE_LOGE("FileUtils", "cannot read %s", path.c_str());
        return std::nullopt;
    }
    return data;
}

std::string FileUtils::writablePath() const { return writablePath_; }

const std::string& FileUtils::assetRoot() const { return assetRoot_; }

}  // namespace stage

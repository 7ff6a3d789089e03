// Finds asset files through ordered search paths below the asset root, and owns the writable directory.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace stage {

class FileUtils {
public:
    FileUtils(std::string assetRoot, const std::string& writableDir);  // writableDir is created if missing

    void addSearchPath(const std::string& dir);  // appended after those already present
    const std::vector<std::string>& searchPaths() const;

    // A relative name is looked for under each search path in order (root/path/name), then under the root;
    // an absolute name is taken as it is. "" when no regular file is found (callers log).
    // The asset folders do not change while the game runs, so a relative name (or an absolute one inside
    // the asset root) is resolved once, until a search path is added; other absolute names (downloads,
    // captures) and folders that hold the writable directory are looked at on every call. Safe to call
    // from any thread.
    std::string fullPathFor(const std::string& name) const;
    bool isFileExist(const std::string& name) const;
    std::optional<std::string> readFile(const std::string& name) const;  // the bytes; nullopt if missing

    std::string writablePath() const;  // absolute, ends with '/'
    const std::string& assetRoot() const;

private:
    std::string resolve(const std::string& name) const;
    bool holdsWritable(const std::string& dir) const;

    std::string assetRoot_;
    std::string writablePath_;
    std::string assetPrefix_;  // the asset root with a final '/', when it is absolute
    std::vector<std::string> searchPaths_;
    bool cacheable_ = true;  // no searched folder holds the writable directory
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, std::string> resolved_;  // relative name -> path ("" for none)
};

}  // namespace stage

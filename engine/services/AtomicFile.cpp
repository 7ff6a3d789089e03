/*
 * Swaps a file's content by writing a sibling temporary, syncing it and renaming it into place,
 * and sweeps up siblings that an interrupted run left behind. Both functions build on the same
 * suffix and random length, so the sweep recognises the names the writer produces. The sweep must
 * not run during a replacement of the same path, because it would delete the temporary still being
 * written.
 */
#include "engine/services/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stage {

namespace {

constexpr std::string_view kTempSuffix = ".tmp-";
constexpr size_t kTempRandomChars = 6;  // the XXXXXX of mkostemp

bool writeAll(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {  // no progress and no error: treat as a full device rather than spin
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool replaceFileAtomically(const std::string& path, std::string_view data, mode_t mode, bool makeDirectories,
                           std::string& error) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(path).parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    if (makeDirectories) fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    // Kept beside the target because rename is atomic only within one file system. mkostemp
    // overwrites the six X in place: "save.json" gives "save.json.tmp-" plus six characters.
    std::string tmp = path + std::string(kTempSuffix) + std::string(kTempRandomChars, 'X');
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, mode);
    const char* step = nullptr;
    int err = 0;
    // Saves errno at once, since the close and unlink that follow may change it before the message
    // is built.
    auto fail = [&](const char* what) {
        step = what;
        err = errno;
    };
    // The data is synced before the rename; otherwise a crash could leave the new name on disk
    // with incomplete content.
    if (!writeAll(fd, data)) fail("write");
    else if (::fsync(fd) != 0) fail("fsync");
    // A file system may report a deferred write error only at close: the file is complete only if it succeeds.
    if (::close(fd) != 0 && !step) fail("close");
    if (!step && ::rename(tmp.c_str(), path.c_str()) != 0) fail("rename");
    if (step) {
        error = std::string(step) + " of " + tmp + " failed: " + std::strerror(err);
        ::unlink(tmp.c_str());
        return false;
    }
    // Syncs the directory so that the rename itself survives a power loss.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);  // some file systems refuse this; the rename has happened either way
        ::close(dfd);
    }
    return true;
}

int removeStrayTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const std::string prefix = target.filename().string() + std::string(kTempSuffix);
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // For "save.json" the prefix has 14 characters, so only names of 20 can match;
        // "save.json.tmp-old" has 17 and stays.
        if (name.size() != prefix.size() + kTempRandomChars || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc) || it->is_symlink(typeEc)) continue;  // only what mkostemp makes
        if (fs::remove(it->path(), typeEc)) ++removed;
    }
    return removed;
}

}  // namespace stage

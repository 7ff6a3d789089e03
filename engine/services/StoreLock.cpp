#include "engine/services/StoreLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace stage {

StoreLock::StoreLock(const std::string& storePath) {
    const std::string lockPath = storePath + ".lock";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(storePath).parent_path(), ec);
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (fd_ < 0) {
        problem_ = lockPath + ": " + std::strerror(errno);
        return;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;  // start 0, length 0: the whole file
    if (::fcntl(fd_, F_OFD_SETLK, &whole) == 0) {
        state_ = State::Held;
        return;
    }
    const int err = errno;
    if (err != EAGAIN && err != EACCES) {
        problem_ = lockPath + ": " + std::strerror(err);
        return;
    }
    state_ = State::Busy;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // A POSIX record lock names its process; an open-file-description lock says -1.
    if (::fcntl(fd_, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0) holder_ = probe.l_pid;
    ::close(fd_);
    fd_ = -1;
}

StoreLock::~StoreLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock; the file stays for the next process
}

}  // namespace stage

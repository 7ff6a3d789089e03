// The advisory lock a process holds on a settings store file while it uses it: "<store>.lock" beside the
// file, taken without waiting. It is an open-file-description lock, which the POSIX record locks of other
// programs (a JVM's FileChannel lock) contend with as well; the kernel drops it when the process ends.
#pragma once

#include <string>

namespace stage {

class StoreLock {
public:
    enum class State {
        Held,         // ours until this object goes
        Busy,         // another process holds it
        Unavailable,  // no lock file could be made (a read-only folder, say): nobody is kept out
    };

    // Creates the store's folder and the lock file when missing, then tries the lock once.
    explicit StoreLock(const std::string& storePath);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    State state() const { return state_; }
    // The process holding a Busy lock when the system says (0 when it does not), for messages.
    long holder() const { return holder_; }
    // What went wrong for Unavailable.
    const std::string& problem() const { return problem_; }

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
    long holder_ = 0;
    std::string problem_;
};

}  // namespace stage

/*
 * Holds an exclusive flock on a file in a folder through one open descriptor; closing that
 * descriptor gives the lock up.
 */
#include "engine/core/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

FolderLock::~FolderLock() {
    unlock();
}

FolderLock::Result FolderLock::lock(const std::string& folder, std::string* error) {
    // Drop a lock held from an earlier call, so its descriptor is not leaked.
    unlock();
    const std::string path =
        folder.empty() || folder.back() == '/' ? folder + kFileName : folder + "/" + kFileName;
    // O_NOFOLLOW makes the open fail when the lock file is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (error) *error = "cannot open '" + path + "': " + std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may change errno.
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) return Result::Busy;
        if (error) *error = "cannot lock '" + path + "': " + std::strerror(why);
        return Result::Failed;
    }
    _fd = fd;
    return Result::Locked;
}

void FolderLock::unlock() {
    if (_fd < 0) return;
    ::close(_fd);
    _fd = -1;
}

}  // namespace engine

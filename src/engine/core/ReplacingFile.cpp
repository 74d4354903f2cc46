/*
 * Streams output into a temporary file beside the target and renames it over the target on commit,
 * so until then the old content stays in place. An existing target that is not a regular file,
 * such as a device, is written directly instead. Calls run open, write, then commit; discard, also
 * run by open and the destructor, drops whatever was not committed.
 */
#include "engine/core/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/FdStreamBuffer.h"

namespace engine {

namespace {

std::string reason(int error) {
    // An error of 0 is reported as EIO, so a failure never reads as success.
    return std::strerror(error ? error : EIO);
}

}  // namespace

ReplacingFile::ReplacingFile() = default;

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::open(const std::string& path, std::string* error) {
    discard();
    _path = path;
    struct stat st {};
    const bool special = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (special && S_ISDIR(st.st_mode)) {
        if (error) *error = "it is a folder";
        return false;
    }
    int fd = -1;
    if (special) {
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } else {
        std::string pattern = path + ".tmpXXXXXX";
        // mkstemp fills in the X's in place, so it needs a writable, null-terminated copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkstemp(name.data());
        if (fd >= 0) {
            // The permission a newly made file would get, not mkstemp's 0600.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
            _temporary = name.data();
        }
    }
    if (fd < 0) {
        if (error) *error = reason(errno);
        return false;
    }
    _buffer = std::make_unique<FdStreamBuffer>(fd, true);
    _out.rdbuf(_buffer.get());
    _out.clear();
    return true;
}

bool ReplacingFile::commit(std::string* error) {
    if (!_buffer) {
        if (error) *error = "nothing is being written";
        return false;
    }
    _out.flush();
    // Synced before the rename, so a crash never leaves the name on half a file.
    if (!_temporary.empty() && !_buffer->error() && ::fsync(_buffer->fd()) != 0) {
        // The message is built before discard, whose own system calls may change errno.
        if (error) *error = reason(errno);
        discard();
        return false;
    }
    // Finishing comes before the rename, so a reported write failure leaves the target untouched.
    const int failed = _buffer->finish();
    if (failed) {
        if (error) *error = reason(failed);
        discard();
        return false;
    }
    if (!_temporary.empty() && ::rename(_temporary.c_str(), _path.c_str()) != 0) {
        if (error) *error = reason(errno);
        discard();
        return false;
    }
    // The temporary name is gone after the rename; forgetting it keeps discard from unlinking that
    // path.
    _temporary.clear();
    discard();
    return true;
}

// Flushes first so that bytes still held by the stream count; a failed write counts as content
// too.
bool ReplacingFile::hasContent() {
    if (!_buffer) return false;
    _out.flush();
    return _buffer->written() > 0 || _buffer->error() != 0;
}

void ReplacingFile::discard() {
    // The stream lets go of the buffer before it is destroyed, or it would keep a dangling
    // pointer.
    _out.rdbuf(nullptr);
    _buffer.reset();
    if (!_temporary.empty()) {
        ::unlink(_temporary.c_str());
        _temporary.clear();
    }
}

}  // namespace engine

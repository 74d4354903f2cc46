/*
 * Finds, reads and writes files for the engine. Relative names are looked up in the search paths
 * and then in the resource root, and the loading methods read whatever path that lookup returns.
 * Writing goes to a temporary file that is renamed over the target, so a reader sees the old
 * content or the new, not a mixture. The root, the search paths and the writable path are shared
 * between threads under _mutex, which is not recursive, so a method must let go of it before
 * calling another that locks.
 */
#include "engine/core/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

bool isAbsolute(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

std::string joinPath(const std::string& a, const std::string& b) {
    // An empty side adds no slash, and an existing one is not doubled: "a/" and "b" give "a/b".
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (a.back() == '/') return a + b;
    return a + "/" + b;
}

// Relaxed order is enough because the counter guards no other data.
std::atomic<uint64_t> gFileSystemCalls{0};

bool isRegularFile(const std::string& path) {
    gFileSystemCalls.fetch_add(1, std::memory_order_relaxed);
    struct stat st {};
    // stat() follows symbolic links, so a link to a regular file counts as one, while a folder
    // does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string errnoText(const std::string& what, const std::string& path) {
    // A call that failed without setting errno must not read as ": Success".
    return what + " '" + path + "': " + (errno ? std::strerror(errno) : "the system gave no reason");
}

// Writes all bytes, retrying short writes and interrupted calls.
bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // After a short write the rest follows: if 4 of 10 bytes were taken, the next call starts
        // at offset 4 with 6 left.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

uint64_t FileUtils::getFileSystemCallCount() {
    // Counts the lookups' stat calls and the opens in readWholeFile(); the bounded reads, folder
    // creation and atomic writes do not add to it.
    return gFileSystemCalls.load(std::memory_order_relaxed);
}

FileUtils& FileUtils::getInstance() {
    // Never destroyed: worker threads may still use it while static objects go away.
    static FileUtils* instance = new FileUtils();
    return *instance;
}

void FileUtils::setResourceRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(_mutex);
    _resourceRoot = root;
}

std::string FileUtils::getResourceRoot() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _resourceRoot;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(_mutex);
    // A path already listed keeps its place, even when front is asked for.
    if (std::find(_searchPaths.begin(), _searchPaths.end(), path) != _searchPaths.end()) return;
    if (front)
        _searchPaths.insert(_searchPaths.begin(), path);
    else
        _searchPaths.push_back(path);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(_mutex);
    _searchPaths.clear();
    // The first of equal entries wins: a, b, a becomes a, b.
    for (const std::string& p : paths)
        if (std::find(_searchPaths.begin(), _searchPaths.end(), p) == _searchPaths.end())
            _searchPaths.push_back(p);
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _searchPaths;
}

std::string FileUtils::resolveUnderRoot(const std::string& path) const {
    // Reads _resourceRoot without locking, because fullPathForFilename() calls this with _mutex
    // already held and locking again would deadlock.
    return isAbsolute(path) ? path : joinPath(_resourceRoot, path);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return {};
    if (isAbsolute(filename)) return isRegularFile(filename) ? filename : std::string();
    // The lock is held for the whole search so that the paths cannot change halfway. With root
    // "/res" and search path "hd", "a.png" is tried as "/res/hd/a.png" and then "/res/a.png"; the
    // first regular file wins.
    std::lock_guard<std::mutex> lock(_mutex);
    for (const std::string& dir : _searchPaths) {
        std::string candidate = joinPath(resolveUnderRoot(dir), filename);
        if (isRegularFile(candidate)) return candidate;
    }
    std::string candidate = joinPath(_resourceRoot, filename);
    return isRegularFile(candidate) ? candidate : std::string();
}

bool FileUtils::createDirectories(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "empty folder name";
        return false;
    }
    std::string partial;
    size_t pos = 0;
    // Each round handles a longer prefix. For "/a/b" the first prefix is empty and skipped, then
    // come "/a" and "/a/b", after which pos is 5, past the length of 4.
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        partial = path.substr(0, next);
        pos = next + 1;
        if (partial.empty()) continue;
        struct stat st {};
        if (::stat(partial.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                if (error) *error = "cannot create folder '" + path + "': '" + partial + "' is not a folder";
                return false;
            }
            continue;
        }
        // EEXIST is accepted because someone else may create the folder between the stat() and
        // this call. New folders are open to their owner only.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = errnoText("cannot create folder", partial);
            return false;
        }
    }
    return true;
}

bool FileUtils::setWritablePath(const std::string& path, std::string* error) {
    // An empty path is refused here, which is why back() below has a character to read. On failure
    // the former writable path stays.
    if (!createDirectories(path, error)) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    _writablePath = path.back() == '/' ? path : path + "/";
    return true;
}

std::string FileUtils::getWritablePath() {
    {
        // The inner block drops the lock before setWritablePath() takes it again.
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_writablePath.empty()) return _writablePath;
    }
    std::string base;
    // A variable that is set but empty counts as unset. With only HOME set to "/home/x", the base
    // becomes "/home/x/.local/share".
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = joinPath(home, ".local/share");
    else
        base = "/tmp";
    std::string path = joinPath(base, "rackmoor");
    std::string error;
    if (!setWritablePath(path, &error)) return {};
    // The path is now set, so this second call returns from the first block, with the trailing
    // slash added.
    return getWritablePath();
}

bool FileUtils::isFileExist(const std::string& filename) const {
    return !fullPathForFilename(filename).empty();
}

bool FileUtils::readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    // On failure out is left empty; an empty file also leaves it empty but returns true.
    out.clear();
    gFileSystemCalls.fetch_add(1, std::memory_order_relaxed);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return true;
}

namespace {

// Reads through `append` what readRegularFile allows; the buffer type is the caller's.
template <class Buffer>
bool readBounded(const std::string& path, size_t maxBytes, Buffer& out, std::string& error) {
    out.clear();
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asking the open descriptor, not the path, ties the type and size checks to the very file
    // that is read below.
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
        ::close(fd);
        return false;
    }
    const std::string tooLarge = "it is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        error = tooLarge;
        ::close(fd);
        return false;
    }
    // The size may change while reading: never read more than one byte past the cap.
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        // The one extra byte tells a full file from one that is too long. With a cap of 100, a
        // 100-byte file leaves room for 1 and the next read returns 0; a file that has grown
        // yields byte 101 and is refused.
        const size_t room = maxBytes + 1 - out.size();
        ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, room));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
        if (out.size() > maxBytes) {
            error = tooLarge;
            ::close(fd);
            out.clear();
            return false;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace

bool FileUtils::readRegularFile(const std::string& path, size_t maxBytes, std::string& out,
                                std::string& error) {
    return readBounded(path, maxBytes, out, error);
}

bool FileUtils::readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                                std::string& error) {
    return readBounded(path, maxBytes, out, error);
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& filename) const {
    std::vector<uint8_t> data;
    std::string path = fullPathForFilename(filename);
    // A file that is not found or cannot be read gives the same empty result as an empty file.
    if (!path.empty()) readWholeFile(path, data);
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::vector<uint8_t> data = getDataFromFile(filename);
    return std::string(data.begin(), data.end());
}

bool FileUtils::writeFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                                    std::string* error, unsigned mode) {
    std::string folder = ".";
    // The folder is needed for the final sync: "a/b" gives "a", "/b" gives "/", and a bare name
    // stays with ".".
    if (size_t slash = path.rfind('/'); slash != std::string::npos)
        folder = slash == 0 ? "/" : path.substr(0, slash);

    // The temporary file sits beside the target because rename() cannot cross file systems.
    std::string tmpl = path + ".tmpXXXXXX";
    // mkostemp() overwrites the X characters in place, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errnoText("cannot create a temporary file for", path);
        return false;
    }
    std::string tmpPath(name.data());
    // The permissions are set before any content is written, and the data is synced before the
    // rename, so that after a crash the new name does not point to incomplete content.
    bool ok =
        ::fchmod(fd, static_cast<mode_t>(mode & 0777)) == 0 && writeAll(fd, data, size) && ::fsync(fd) == 0;
    if (!ok && error) *error = errnoText("cannot write", tmpPath);
    // The descriptor is closed in either case, but an earlier error message is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        if (error) *error = errnoText("cannot close", tmpPath);
    }
    if (ok && ::rename(tmpPath.c_str(), path.c_str()) != 0) {
        ok = false;
        if (error) *error = errnoText("cannot rename the temporary file over", path);
    }
    if (!ok) {
        ::unlink(tmpPath.c_str());
        return false;
    }
    // Sync the folder so the rename itself survives a power cut.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a folder that cannot be opened or synced does not turn
    // the result into a failure.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool FileUtils::writeDataToFile(const std::vector<uint8_t>& data, const std::string& path,
                                std::string* error) const {
    return writeFileAtomically(path, data.data(), data.size(), error);
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& path,
                                  std::string* error) const {
    // Only the text's own bytes are written, without a terminating null.
    return writeFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
}

}  // namespace engine

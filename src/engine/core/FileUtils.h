#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// FileUtils resolves resource names and reads and writes files.
//
// Relative resource names ("ui/7.csb") are looked up under the resource root, in each search path
// in order, then in the root itself; the first existing file wins. The writable path is the folder
// where the game keeps what it writes (settings store, pictures); it is created when set.
// Every write is atomic: a temporary file in the same folder is written, synced and renamed over
// the target with permission 0600, so a crash leaves either the old or the new file.
// All members may be called from any thread.
class FileUtils {
public:
    // The process-wide instance.
    static FileUtils& getInstance();

    // Resource root and search paths.
    // The root that relative search paths are resolved against (default: the working directory).
    void setResourceRoot(const std::string& root);
    std::string getResourceRoot() const;
    // Appends a search path (relative to the root, or absolute); a path already listed is ignored.
    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(const std::vector<std::string>& paths);
    std::vector<std::string> getSearchPaths() const;
    // The full path of an existing file, or an empty string when none of the places holds it.
    // An absolute name is returned as is when the file exists.
    std::string fullPathForFilename(const std::string& filename) const;

    // Writable folder.
    // Sets the writable folder, creating it (and its parents) when missing; false + error if that fails.
    bool setWritablePath(const std::string& path, std::string* error = nullptr);
    // The writable folder, with a trailing '/'. Defaults to $XDG_DATA_HOME/rackmoor (or
    // ~/.local/share/rackmoor), created on first use.
    std::string getWritablePath();

    // Reading: relative names go through fullPathForFilename.
    bool isFileExist(const std::string& filename) const;
    // The file's bytes; empty when it is missing or unreadable.
    std::vector<uint8_t> getDataFromFile(const std::string& filename) const;
    std::string getStringFromFile(const std::string& filename) const;

    // Writing (paths are used as given): atomic replace, permission 0600.
    bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& path,
                         std::string* error = nullptr) const;
    bool writeStringToFile(const std::string& text, const std::string& path,
                           std::string* error = nullptr) const;

    // Helpers shared with the settings store.
    // Atomically replaces `path` with `size` bytes (temporary file, fsync, rename, directory fsync).
    // The file gets permission `mode` (0600: private; 0644 for what the user shares, such as a
    // screenshot).
    static bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                                    std::string* error, unsigned mode = 0600);
    // Reads a whole file; false when it cannot be opened or read.
    static bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);
    // Reads a regular file (a link is followed) of at most maxBytes. A folder, FIFO, device or
    // socket is refused without blocking or reading it, and so is a larger file (nothing beyond
    // maxBytes + 1 is read); false + error ("it is a folder, not a file", "it is not a regular
    // file", "it is larger than N bytes", or the system's reason) and `out` empty.
    static bool readRegularFile(const std::string& path, size_t maxBytes, std::string& out,
                                std::string& error);
    static bool readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                                std::string& error);
    // Creates a folder and its parents; false + error when that fails or a file is in the way.
    static bool createDirectories(const std::string& path, std::string* error);

    // File-system lookups and reads made so far (existence checks and whole-file reads), for
    // benchmarks that check a steady frame makes none.
    static uint64_t getFileSystemCallCount();

private:
    FileUtils() = default;

    std::string resolveUnderRoot(const std::string& path) const;

    mutable std::mutex _mutex;
    std::string _resourceRoot;
    std::vector<std::string> _searchPaths;
    std::string _writablePath;
};

}  // namespace engine

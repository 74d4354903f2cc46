#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace engine {

class FdStreamBuffer;

// ReplacingFile writes an output file that appears only once it is complete: the bytes go to a
// temporary file beside it ("<path>.tmpXXXXXX") and commit() renames that over the path. Without
// a commit (a run that failed) the temporary file is removed and an earlier file at the path
// stays as it was. A path naming something that is neither a regular file nor absent (a device
// such as /dev/null or /dev/full, a FIFO) is written directly, since it cannot be replaced.
// Write errors are kept by the stream and reported by commit(). Not thread-safe.
class ReplacingFile {
public:
    ReplacingFile();
    // Discards what was not committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Starts writing for `path`; false + error (the system's reason) when it cannot.
    bool open(const std::string& path, std::string* error);
    // Where the lines go; valid from a successful open() until commit() or discard().
    std::ostream& stream() { return _out; }
    // Flushes, syncs and renames into place; false + error (the system's reason) when anything
    // could not be written whole, and the earlier file is kept.
    bool commit(std::string* error);
    // Removes the temporary file; the path keeps what it had.
    void discard();
    // Whether anything has been written since open() (flushes the stream to know).
    bool hasContent();

private:
    std::unique_ptr<FdStreamBuffer> _buffer;  // owns the descriptor, keeps the first error
    std::ostream _out{nullptr};
    std::string _path;
    std::string _temporary;  // "" when writing directly
};

}  // namespace engine

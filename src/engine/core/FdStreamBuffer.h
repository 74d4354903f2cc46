#pragma once

#include <array>
#include <cstddef>
#include <streambuf>

namespace engine {

// FdStreamBuffer is a std::ostream's buffer writing to a file descriptor that remembers the first
// failed write, so that a message can name the real cause (a full disk, a closed pipe) however
// much was written after it, and so that output which did not arrive whole is never taken for
// success. The descriptor is closed at finish() when the buffer owns it. Not thread-safe.
class FdStreamBuffer : public std::streambuf {
public:
    FdStreamBuffer(int fd, bool owned) : _fd(fd), _owned(owned) {
        setp(_data.data(), _data.data() + _data.size());
    }
    ~FdStreamBuffer() override { finish(); }
    FdStreamBuffer(const FdStreamBuffer&) = delete;
    FdStreamBuffer& operator=(const FdStreamBuffer&) = delete;

    // Writes what is buffered (and closes an owned descriptor); the first error of the buffer's
    // life as an errno value, or 0 when everything was written.
    int finish();
    int fd() const { return _fd; }
    int error() const { return _error; }
    // Bytes handed to the system so far (what is still buffered not counted).
    size_t written() const { return _written; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();

    int _fd;
    bool _owned;
    int _error = 0;
    size_t _written = 0;
    std::array<char, 65536> _data{};
};

}  // namespace engine

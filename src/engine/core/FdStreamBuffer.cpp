/*
 * Collects stream output in a fixed buffer and writes it to a descriptor when the buffer fills, is
 * synced or is finished.
 */
#include "engine/core/FdStreamBuffer.h"

#include <unistd.h>

#include <cerrno>

namespace engine {

int FdStreamBuffer::finish() {
    if (_fd >= 0) {
        drain();
        if (_owned && ::close(_fd) != 0 && !_error) _error = errno;
        if (_owned) _fd = -1;
    }
    return _error;
}

FdStreamBuffer::int_type FdStreamBuffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    // The buffer is empty again after drain(), so the character that did not fit now has room.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int FdStreamBuffer::sync() {
    return drain() ? 0 : -1;
}

bool FdStreamBuffer::drain() {
    const char* from = pbase();
    while (_fd >= 0 && from < pptr() && !_error) {
        const ssize_t n = ::write(_fd, from, static_cast<size_t>(pptr() - from));
        // An interrupted call wrote nothing and is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            _error = n < 0 ? errno : EIO;
        else {
            from += n;
            _written += static_cast<size_t>(n);
        }
    }
    // The buffer is emptied after a failure too; _error then keeps later calls from writing.
    setp(_data.data(), _data.data() + _data.size());
    return !_error;
}

}  // namespace engine

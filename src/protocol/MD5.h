#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace protocol {

// MD5 digest (RFC 1321) of a byte stream. Feed bytes with update() in any number of pieces,
// then take the digest once; the object is spent afterwards (reset() starts over).
// The protocol signs requests and answers with it; it is not a security hash, only the agreed one.
class MD5 {
public:
    MD5();

    void reset();
    void update(std::string_view bytes);
    // The 16 digest bytes; call once after the last update().
    std::array<std::uint8_t, 16> digest();
    // The digest as 32 lower-case hexadecimal digits.
    std::string hexDigest();

    // One-call form: the lower-case hex digest of bytes.
    static std::string hex(std::string_view bytes);

private:
    void transform(const std::uint8_t block[64]);

    std::uint32_t _state[4];
    std::uint64_t _length = 0;  // bytes fed so far
    std::uint8_t _buffer[64];
    bool _finished = false;
};

}  // namespace protocol

/*
 * Computes MD5 over bytes that arrive in pieces. update() mixes whole 64-byte blocks into _state
 * and keeps the unfinished rest in _buffer, with _length telling how much of it is filled.
 * digest() pushes the padding and the length through that same update(), then reads _state out;
 * hexDigest() and hex() build on it. Later input needs a reset() first.
 */
#include "protocol/MD5.h"

#include <cstring>

namespace protocol {

namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left rotation of step i in transform(). The amounts run from 4 to 23, so neither shift in
// rotateLeft() reaches 0 or 32; a shift by 32 would be undefined.
constexpr int kShift[64] = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};

std::uint32_t rotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

}  // namespace

MD5::MD5() {
    reset();
}

// _buffer needs no clearing: with _length at 0 no byte of it is read before it is written.
void MD5::reset() {
    _state[0] = 0x67452301;
    _state[1] = 0xefcdab89;
    _state[2] = 0x98badcfe;
    _state[3] = 0x10325476;
    _length = 0;
    _finished = false;
}

void MD5::update(std::string_view bytes) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t n = bytes.size();
    // Taken before _length grows, since it is the fill level left by earlier calls. With 10 bytes
    // held and 70 new ones, 54 complete the block and the last 16 start the next.
    std::size_t used = static_cast<std::size_t>(_length % 64);
    _length += n;
    if (used > 0) {
        std::size_t take = std::min(n, 64 - used);
        std::memcpy(_buffer + used, p, take);
        p += take;
        n -= take;
        if (used + take < 64) {
            return;
        }
        transform(_buffer);
    }
    while (n >= 64) {
        transform(p);
        p += 64;
        n -= 64;
    }
    if (n > 0) {
        std::memcpy(_buffer, p, n);
    }
}

std::array<std::uint8_t, 16> MD5::digest() {
    if (!_finished) {
        // Must be read before the padding goes in, because update() also counts the padding in
        // _length.
        std::uint64_t bits = _length * 8;
        std::uint8_t pad[72] = {0x80};
        std::size_t used = static_cast<std::size_t>(_length % 64);
        // Pads to 56 modulo 64 so that the 8 length bytes end a block exactly. At least one byte
        // is needed for the 0x80 mark: 3 bytes used give 53, while 56 used give 64 and spill into
        // another block.
        std::size_t padLength = used < 56 ? 56 - used : 120 - used;
        std::uint8_t lengthBytes[8];
        for (int i = 0; i < 8; ++i) {
            lengthBytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
        update(std::string_view(reinterpret_cast<const char*>(pad), padLength));
        update(std::string_view(reinterpret_cast<const char*>(lengthBytes), 8));
        // A repeated call skips the padding and returns the same digest.
        _finished = true;
    }
    std::array<std::uint8_t, 16> out{};
    for (int i = 0; i < 4; ++i) {
        for (int b = 0; b < 4; ++b) {
            out[static_cast<std::size_t>(i * 4 + b)] = static_cast<std::uint8_t>(_state[i] >> (8 * b));
        }
    }
    return out;
}

std::string MD5::hexDigest() {
    static const char* digits = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (std::uint8_t byte : digest()) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

std::string MD5::hex(std::string_view bytes) {
    MD5 md5;
    md5.update(bytes);
    return md5.hexDigest();
}

void MD5::transform(const std::uint8_t block[64]) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        // Words are little-endian whatever the host: bytes 01 02 03 04 give 0x04030201.
        m[i] = static_cast<std::uint32_t>(block[i * 4]) |
               (static_cast<std::uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<std::uint32_t>(block[i * 4 + 2]) << 16) |
               (static_cast<std::uint32_t>(block[i * 4 + 3]) << 24);
    }
    std::uint32_t a = _state[0], b = _state[1], c = _state[2], d = _state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // The factors 5, 3 and 7 are odd, so each round of 16 steps uses every message word
            // once; here the order begins 1, 6, 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        std::uint32_t next = d;
        d = c;
        c = b;
        b = b + rotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        a = next;
    }
    _state[0] += a;
    _state[1] += b;
    _state[2] += c;
    _state[3] += d;
}

}  // namespace protocol

/*
 * Converts bytes to Base64 text and back, three bytes to four characters at a time. Both
 * directions gather a group in the low 24 bits of an unsigned and cut it up by shifts; decoding
 * looks characters up in kTable, the inverse of kAlphabet computed at compile time.
 */
#include "protocol/Base64.h"

#include <array>

namespace protocol {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for alphabet bytes, -1 otherwise; indexed by unsigned char so high bytes stay in range.
constexpr std::array<signed char, 256> makeTable() {
    std::array<signed char, 256> table{};
    for (auto& v : table) {
        v = -1;
    }
    // Stops at 64 to leave out the string's terminating zero, which must stay -1 like any other
    // foreign byte.
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
    return table;
}

constexpr std::array<signed char, 256> kTable = makeTable();

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    std::size_t rest = bytes.size() - i;
    // The missing bytes count as zero bits. "M" (0x4D) gives the indices 19 and 16, so "TQ==";
    // "Ma" gives 19, 22 and 4, so "TWE=".
    if (rest == 1) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        unsigned v =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    // Counts at most two "=" at the end. One anywhere else is looked up as a digit, finds -1 and
    // fails the decoding, as in "====".
    if (!text.empty() && text.back() == '=') {
        padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        std::size_t pad = last ? padding : 0;
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Padding still shifts by six, so the bytes sit at the same bit positions in every
            // group.
            if (k >= 4 - pad) {
                v <<= 6;
                continue;
            }
            signed char d = kTable[static_cast<unsigned char>(text[i + k])];
            if (d < 0) {
                return std::nullopt;
            }
            v = (v << 6) | static_cast<unsigned>(d);
        }
        out.push_back(static_cast<char>((v >> 16) & 0xFF));
        // Two padding characters leave one byte, one leaves two. "TR==" is refused: R is 17, whose
        // low four bits end up as 0x1000 in v.
        if (pad < 2) {
            out.push_back(static_cast<char>((v >> 8) & 0xFF));
        } else if ((v & 0xFFFF) != 0) {
            return std::nullopt;  // bits left over before "=="
        }
        if (pad < 1) {
            out.push_back(static_cast<char>(v & 0xFF));
        } else if (pad == 1 && (v & 0xFF) != 0) {
            return std::nullopt;  // bits left over before "="
        }
    }
    return out;
}

}  // namespace protocol

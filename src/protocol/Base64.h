#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace protocol {

// Standard Base64 (RFC 4648, "+/" alphabet, "=" padding to a multiple of 4).
std::string base64Encode(std::string_view bytes);

// Strict decoding: the length must be a multiple of 4, every byte must be of the alphabet,
// "=" may only end the text (at most two), and the unused bits before padding must be zero,
// so each byte string has exactly one accepted encoding. Anything else gives nullopt.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace protocol

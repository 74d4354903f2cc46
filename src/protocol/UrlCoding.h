#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace protocol {

// URL form coding as the requests use it.
//
// urlEncode: ASCII letters, digits and "-", ".", "_", "~" stay; a space becomes "+"; every other
// byte becomes "%" and two upper-case hexadecimal digits.
std::string urlEncode(std::string_view bytes);

// Lenient decoding, for text the peer produced: "+" becomes a space, "%" and two hex digits
// (either case) become that byte, everything else (a stray "%" too) is copied.
std::string urlDecode(std::string_view text);

// Strict decoding, for what the server accepts: a "%" must be followed by two hex digits.
std::optional<std::string> urlDecodeStrict(std::string_view text);

// Splits "k1=v1&k2=v2" into raw (still encoded) pairs. Gives nullopt for an empty body, a pair
// without "=", an empty key or a key seen twice.
using FormFields = std::vector<std::pair<std::string, std::string>>;
std::optional<FormFields> splitForm(std::string_view body);

}  // namespace protocol

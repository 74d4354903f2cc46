#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace protocol {

// Integers travel as signed decimal text ("%d").
std::string formatDecimal(int value);

// Strict reading: optional "-", then one or more digits, nothing else (no spaces, no "+"),
// within the range of int. Gives nullopt otherwise.
std::optional<int> parseDecimal(std::string_view text);

// As parseDecimal, and the text must be the value's canonical "%d" form (no leading zeros,
// no "-0"), so that the text a signature covers is the text the value prints as.
std::optional<int> parseCanonicalDecimal(std::string_view text);

}  // namespace protocol

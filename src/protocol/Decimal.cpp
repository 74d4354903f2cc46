/*
 * Converts int values to decimal text and back, refusing any text that isn't entirely a number.
 */
#include "protocol/Decimal.h"

#include <charconv>
#include <climits>

namespace protocol {

std::string formatDecimal(int value) {
    return std::to_string(value);
}

std::optional<int> parseDecimal(std::string_view text) {
    std::size_t digitsAt = (!text.empty() && text[0] == '-') ? 1 : 0;
    // Catches both "" and a lone "-".
    if (text.size() == digitsAt) {
        return std::nullopt;
    }
    for (std::size_t i = digitsAt; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    // Read as long long so that "2147483648" parses and then fails the int range; longer digit
    // runs fail in from_chars.
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < INT_MIN || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<int> parseCanonicalDecimal(std::string_view text) {
    auto value = parseDecimal(text);
    // Prints the value again to compare: "007" prints as "7" and is refused.
    if (!value || formatDecimal(*value) != text) {
        return std::nullopt;
    }
    return value;
}

}  // namespace protocol

/*
 * Checks the three signature constants and reads them from comma-separated text. parse() only cuts
 * the text at its first two commas; valid() then decides on lengths and characters, so both ways
 * of setting the constants meet one rule.
 */
#include "protocol/SignatureConstants.h"

namespace protocol {

namespace {

bool printable(const std::string& text, std::size_t length) {
    if (text.size() != length) {
        return false;
    }
    for (char c : text) {
        // Bytes from 0x80 up fail whether char is signed (negative) or unsigned (above '~').
        if (c <= ' ' || c > '~' || c == ',') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool SignatureConstants::valid() const {
    return printable(request, 4) && printable(response, 5) && printable(suffix, 4);
}

std::optional<SignatureConstants> SignatureConstants::parse(std::string_view text) {
    std::size_t first = text.find(',');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t second = text.find(',', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    SignatureConstants constants;
    constants.request = std::string(text.substr(0, first));
    constants.response = std::string(text.substr(first + 1, second - first - 1));
    // Takes the whole rest, so a third comma lands in suffix and makes valid() fail.
    constants.suffix = std::string(text.substr(second + 1));
    if (!constants.valid()) {
        return std::nullopt;
    }
    return constants;
}

}  // namespace protocol

/*
 * Encodes and decodes URL form text and splits a form body into pairs. The two decoders differ
 * only at a broken "%" sequence: the lenient one copies it, the strict one gives up. splitForm()
 * leaves keys and values encoded, so an escaped "&" or "=" inside a value cannot be taken for a
 * separator.
 */
#include "protocol/UrlCoding.h"

namespace protocol {

namespace {

// -1 marks a character that is no hex digit; the decoders test for it before using the value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string urlEncode(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        // Unsigned, so that bytes from 0x80 up give a table index of 8 to 15 rather than a
        // negative one.
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::string urlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            // Both digits must lie inside the text: "%41" becomes "A", while a final "%4" is
            // copied as it stands.
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::string> urlDecodeStrict(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<FormFields> splitForm(std::string_view body) {
    if (body.empty()) {
        return std::nullopt;
    }
    FormFields fields;
    std::size_t start = 0;
    // "<=" lets a trailing "&" yield one more, empty pair, which is refused for lack of "=".
    // Without one, start ends at size + 1 and the loop stops.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        std::string_view pair = body.substr(start, end - start);
        // Only the first "=" separates: "k=a=b" gives the value "a=b".
        std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || eq == 0) {
            return std::nullopt;
        }
        std::string key(pair.substr(0, eq));
        // Keys are compared still encoded, so "a" and "%61" count as different.
        for (const auto& field : fields) {
            if (field.first == key) {
                return std::nullopt;
            }
        }
        fields.emplace_back(std::move(key), std::string(pair.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

}  // namespace protocol

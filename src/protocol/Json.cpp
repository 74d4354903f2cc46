/*
 * Reads JSON text into a tree of Json values and writes escaped JSON strings. Json::parse() runs a
 * JsonReader, which moves one position forward through the text: readValue() picks a reader by the
 * first character, and objects and arrays call it again for their members. On success each reader
 * leaves the position just behind what it read; on failure it returns false, which passes up
 * unchanged until the whole parse gives nullopt. Numbers stay text in the tree until asInt() is
 * asked for one.
 */
#include "protocol/Json.h"

#include "protocol/Decimal.h"

namespace protocol {

// Recursive-descent reader over one text; any error makes the whole parse fail.
class JsonReader {
public:
    // Keeps only a view, so the text must outlive the reader. The finished Json holds its own
    // copies of keys, strings and numbers.
    explicit JsonReader(std::string_view text) : _text(text) {}

    std::optional<Json> document() {
        Json value;
        if (!readValue(value, 0)) {
            return std::nullopt;
        }
        skipSpace();
        // Only white space may follow the value. This is also what refuses "01" and "truex", where
        // a reader stops early and leaves a rest.
        if (_pos != _text.size()) {
            return std::nullopt;
        }
        return value;
    }

private:
    // Limits the recursion, and so the stack that deeply nested input can use. The outermost value
    // has depth 0, so a value at depth 33 fails the parse.
    static constexpr int kMaxDepth = 32;

    void skipSpace() {
        while (_pos < _text.size() &&
               (_text[_pos] == ' ' || _text[_pos] == '\t' || _text[_pos] == '\n' || _text[_pos] == '\r')) {
            ++_pos;
        }
    }

    // Moves on only when the whole word matches. Near the end of the text substr() gives a shorter
    // piece, so "tru" simply differs.
    bool literal(std::string_view word) {
        if (_text.substr(_pos, word.size()) != word) {
            return false;
        }
        _pos += word.size();
        return true;
    }

    // Skips leading space itself, so callers needn't, but leaves any space behind the value to
    // them.
    bool readValue(Json& value, int depth) {
        if (depth > kMaxDepth) {
            return false;
        }
        skipSpace();
        if (_pos >= _text.size()) {
            return false;
        }
        char c = _text[_pos];
        switch (c) {
            case '{':
                return readObject(value, depth);
            case '[':
                return readArray(value, depth);
            case '"':
                value._type = Json::Type::String;
                return readString(value._text);
            case 't':
                value._type = Json::Type::Bool;
                value._bool = true;
                return literal("true");
            case 'f':
                value._type = Json::Type::Bool;
                return literal("false");
            case 'n':
                value._type = Json::Type::Null;
                return literal("null");
            default:
                // Anything else is tried as a number, so a stray character such as "]" or ","
                // fails there for want of a digit. That is how "[1,]" is refused.
                return readNumber(value);
        }
    }

    // Stores keys and values in two parallel lists, and find() relies on both having the same
    // length and order. A pair is added only once its value has been read.
    bool readObject(Json& value, int depth) {
        value._type = Json::Type::Object;
        ++_pos;
        skipSpace();
        // An empty object is accepted only here. After a comma the loop insists on another key, so
        // a trailing comma fails.
        if (_pos < _text.size() && _text[_pos] == '}') {
            ++_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            if (_pos >= _text.size() || _text[_pos] != '"') {
                return false;
            }
            std::string key;
            if (!readString(key)) {
                return false;
            }
            for (const auto& existing : value._keys) {
                if (existing == key) {
                    return false;
                }
            }
            skipSpace();
            if (_pos >= _text.size() || _text[_pos] != ':') {
                return false;
            }
            ++_pos;
            Json member;
            if (!readValue(member, depth + 1)) {
                return false;
            }
            value._keys.push_back(std::move(key));
            value._items.push_back(std::move(member));
            skipSpace();
            if (_pos < _text.size() && _text[_pos] == ',') {
                ++_pos;
                continue;
            }
            if (_pos < _text.size() && _text[_pos] == '}') {
                ++_pos;
                return true;
            }
            return false;
        }
    }

    // Like readObject() but without keys: _keys stays empty and the items keep their order in the
    // text.
    bool readArray(Json& value, int depth) {
        value._type = Json::Type::Array;
        ++_pos;
        skipSpace();
        if (_pos < _text.size() && _text[_pos] == ']') {
            ++_pos;
            return true;
        }
        for (;;) {
            Json item;
            if (!readValue(item, depth + 1)) {
                return false;
            }
            value._items.push_back(std::move(item));
            skipSpace();
            if (_pos < _text.size() && _text[_pos] == ',') {
                ++_pos;
                continue;
            }
            if (_pos < _text.size() && _text[_pos] == ']') {
                ++_pos;
                return true;
            }
            return false;
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads exactly four hex digits of either case and moves past them only when all are valid.
    bool readHex4(unsigned& out) {
        if (_pos + 4 > _text.size()) {
            return false;
        }
        out = 0;
        for (int i = 0; i < 4; ++i) {
            int d = hex(_text[_pos + static_cast<std::size_t>(i)]);
            if (d < 0) {
                return false;
            }
            out = out * 16 + static_cast<unsigned>(d);
        }
        _pos += 4;
        return true;
    }

    // Encodes a code point in one to four bytes, the first one telling the length and the others
    // carrying six bits each. U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29, that is C3 A9. Callers must
    // keep surrogates out, since they aren't tested here.
    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // Expects the position on the opening quote and appends the text with its escapes resolved.
    // Reaching the end without a closing quote is a failure.
    bool readString(std::string& out) {
        ++_pos;  // opening quote
        while (_pos < _text.size()) {
            char c = _text[_pos++];
            if (c == '"') {
                return true;
            }
            // The cast matters where char is signed: bytes from 0x80 up would be negative and
            // count as control characters. As it is, they are copied unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (_pos >= _text.size()) {
                return false;
            }
            char e = _text[_pos++];
            switch (e) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    unsigned cp = 0;
                    if (!readHex4(cp)) {
                        return false;
                    }
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned low = 0;
                        if (!literal("\\u") || !readHex4(low) || low < 0xDC00 || low > 0xDFFF) {
                            return false;
                        }
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return false;
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    // Follows the JSON grammar by hand: an optional minus, digits, then an optional fraction and
    // exponent, each of which needs at least one digit. The text is kept as written, so nothing is
    // rounded or overflows here.
    bool readNumber(Json& value) {
        std::size_t start = _pos;
        auto digit = [&] { return _pos < _text.size() && _text[_pos] >= '0' && _text[_pos] <= '9'; };
        if (_pos < _text.size() && _text[_pos] == '-') {
            ++_pos;
        }
        if (!digit()) {
            return false;
        }
        // A leading zero ends the integer part, so in "012" the reader stops after "0" and the
        // caller fails on the "1".
        if (_text[_pos] == '0') {
            ++_pos;
        } else {
            while (digit()) ++_pos;
        }
        if (_pos < _text.size() && _text[_pos] == '.') {
            ++_pos;
            if (!digit()) return false;
            while (digit()) ++_pos;
        }
        if (_pos < _text.size() && (_text[_pos] == 'e' || _text[_pos] == 'E')) {
            ++_pos;
            if (_pos < _text.size() && (_text[_pos] == '+' || _text[_pos] == '-')) ++_pos;
            if (!digit()) return false;
            while (digit()) ++_pos;
        }
        value._type = Json::Type::Number;
        value._text = std::string(_text.substr(start, _pos - start));
        return true;
    }

    std::string_view _text;
    std::size_t _pos = 0;
};

std::optional<Json> Json::parse(std::string_view text) {
    return JsonReader(text).document();
}

// Gives nullopt for a quoted number as well as for one outside the range of int; 1.0 and 1e2 are
// valid JSON but don't count as integers here.
std::optional<int> Json::asInt() const {
    if (_type != Type::Number) {
        return std::nullopt;
    }
    return parseDecimal(_text);  // rejects fractions and exponents
}

// Gives null both for a missing key and for a value that isn't an object, so callers can test
// once. The pointer leads into this Json and is valid only as long as it lives unchanged.
const Json* Json::find(std::string_view key) const {
    if (_type != Type::Object) {
        return nullptr;
    }
    for (std::size_t i = 0; i < _keys.size(); ++i) {
        if (_keys[i] == key) {
            return &_items[i];
        }
    }
    return nullptr;
}

// Appends to out, quotes included, and leaves what is already there. Bytes from 0x80 up pass
// through unescaped, so UTF-8 text stays as it is.
void Json::appendString(std::string& out, std::string_view text) {
    static const char* digits = "0123456789abcdef";
    out.push_back('"');
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            out += "\\u00";
            out.push_back(digits[u >> 4]);
            out.push_back(digits[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

}  // namespace protocol

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace protocol {

// A small strict JSON reader and the string writer the answers need, so that the protocol
// library stays on the standard library alone.
//
// Json::parse reads one document (RFC 8259): nothing but white space may follow it, objects may
// not repeat a key, nesting is limited to 32 levels, and control characters must be escaped.
// Numbers keep their text; asInt() accepts only integral text within the range of int.
class Json {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    static std::optional<Json> parse(std::string_view text);

    Type type() const { return _type; }
    bool isObject() const { return _type == Type::Object; }
    bool isArray() const { return _type == Type::Array; }
    bool isString() const { return _type == Type::String; }

    // The string of a String value (empty otherwise).
    const std::string& string() const { return _text; }
    // An integral Number as int; nullopt for other types, fractions, exponents or out of range.
    std::optional<int> asInt() const;
    // The members of an Array (empty otherwise).
    const std::vector<Json>& items() const { return _items; }
    // The member named key of an Object, or null when absent (or not an object).
    const Json* find(std::string_view key) const;

    // Appends text as a JSON string literal (quotes included), escaping what must be escaped.
    static void appendString(std::string& out, std::string_view text);

private:
    friend class JsonReader;

    Type _type = Type::Null;
    bool _bool = false;
    std::string _text;  // String: the value; Number: its literal text
    std::vector<Json> _items;
    std::vector<std::string> _keys;  // Object: the key of each item
};

}  // namespace protocol

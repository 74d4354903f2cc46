#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// JsonValue is one value of a parsed JSON text that remembers where it stands in the text, so
// that data files can report errors with a line number long after parsing. Objects keep their
// members in file order (duplicates included, so a validator can reject them).
class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::Null; }
    bool isBool() const { return _type == Type::Bool; }
    bool isNumber() const { return _type == Type::Number; }
    bool isString() const { return _type == Type::String; }
    bool isArray() const { return _type == Type::Array; }
    bool isObject() const { return _type == Type::Object; }
    // True for numbers written without fraction or exponent that fit an int.
    bool isInt() const { return _type == Type::Number && _isInt; }

    // Scalar access; each returns its type's zero value for a value of another type.
    bool getBool() const { return _type == Type::Bool && _bool; }
    double getNumber() const { return _type == Type::Number ? _number : 0.0; }
    const std::string& getString() const { return _string; }

    // Arrays.
    const std::vector<JsonValue>& getItems() const { return _items; }
    // Objects: members in file order; find returns the first member of that key or null.
    const std::vector<std::pair<std::string, JsonValue>>& getMembers() const { return _members; }
    const JsonValue* find(std::string_view key) const;

    // Byte offset in the text of the value's first character (for containers, just after the
    // opening bracket); lineOf turns it into a line number.
    size_t getOffset() const { return _offset; }

    // A short name of the type for messages ("a number", "an object", ...).
    static const char* describe(Type type);

private:
    friend class JsonTreeBuilder;

    Type _type = Type::Null;
    bool _bool = false;
    bool _isInt = false;
    double _number = 0.0;
    size_t _offset = 0;
    std::string _string;
    std::vector<JsonValue> _items;
    std::vector<std::pair<std::string, JsonValue>> _members;
};

// Parsing JSON text (comments allowed) into a JsonValue tree.
class JsonTree {
public:
    // Parses text into root. On failure returns false, sets error to a message and errorOffset to
    // the byte offset where the parser stopped; root is then left null.
    static bool parse(std::string_view text, JsonValue& root, std::string& error, size_t& errorOffset);
    // The 1-based line of a byte offset in text (offsets past the end give the last line).
    static int lineOf(std::string_view text, size_t offset);
};

}  // namespace engine

#pragma once

#include <map>
#include <string>
#include <vector>

namespace engine {

// One value of an XML property list: a dictionary, an array, a string, a number or a boolean.
// Every value remembers the line it started on, so that users of the data can report errors
// with file, line and node path.
class PlistValue {
public:
    enum class Type { None, Dict, Array, String, Integer, Real, Boolean };

    // Construction of each kind (the parser's building blocks).
    static PlistValue makeDict(int line);
    static PlistValue makeArray(int line);
    static PlistValue makeString(std::string text, int line);
    static PlistValue makeInteger(long long value, int line);
    static PlistValue makeReal(double value, int line);
    static PlistValue makeBoolean(bool value, int line);

    // Kind and source line.
    Type getType() const { return _type; }
    int getLine() const { return _line; }
    bool isDict() const { return _type == Type::Dict; }
    bool isArray() const { return _type == Type::Array; }
    bool isString() const { return _type == Type::String; }
    bool isNumber() const { return _type == Type::Integer || _type == Type::Real; }
    bool isBoolean() const { return _type == Type::Boolean; }

    // Scalar access: strings as stored; numbers as double or integer; booleans as bool.
    const std::string& asString() const { return _string; }
    double asDouble() const;
    long long asInteger() const;
    bool asBool() const { return _boolean; }

    // Dictionary access: the value under a key, or null when missing or when this is no dictionary.
    const PlistValue* find(const std::string& key) const;
    const std::map<std::string, PlistValue>& members() const { return _dict; }
    void set(const std::string& key, PlistValue value) { _dict[key] = std::move(value); }

    // Array access.
    const std::vector<PlistValue>& items() const { return _array; }
    void append(PlistValue value) { _array.push_back(std::move(value)); }

    // A readable name of the kind ("dict", "string", ...) for error messages.
    static const char* typeName(Type type);

private:
    Type _type = Type::None;
    int _line = 0;
    std::string _string;
    double _real = 0.0;
    long long _integer = 0;
    bool _boolean = false;
    std::map<std::string, PlistValue> _dict;
    std::vector<PlistValue> _array;
};

}  // namespace engine

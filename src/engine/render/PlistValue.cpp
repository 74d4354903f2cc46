/*
 * Builds and reads the tagged nodes of a property-list tree. Each factory starts from an empty
 * value, sets kind and source line, and fills the fields for that kind. Asking for the wrong kind
 * gives a zero or null, not an error.
 */
#include "engine/render/PlistValue.h"

namespace engine {

PlistValue PlistValue::makeDict(int line) {
    PlistValue v;
    v._type = Type::Dict;
    v._line = line;
    return v;
}

PlistValue PlistValue::makeArray(int line) {
    PlistValue v;
    v._type = Type::Array;
    v._line = line;
    return v;
}

PlistValue PlistValue::makeString(std::string text, int line) {
    PlistValue v;
    v._type = Type::String;
    v._line = line;
    v._string = std::move(text);
    return v;
}

PlistValue PlistValue::makeInteger(long long value, int line) {
    PlistValue v;
    v._type = Type::Integer;
    v._line = line;
    v._integer = value;
    // Both number fields are filled, so asDouble and asInteger work for either number kind.
    v._real = static_cast<double>(value);
    return v;
}

PlistValue PlistValue::makeReal(double value, int line) {
    PlistValue v;
    v._type = Type::Real;
    v._line = line;
    v._real = value;
    // The cast drops the fraction: 2.7 reads as 2 and -2.7 as -2.
    v._integer = static_cast<long long>(value);
    return v;
}

PlistValue PlistValue::makeBoolean(bool value, int line) {
    PlistValue v;
    v._type = Type::Boolean;
    v._line = line;
    v._boolean = value;
    return v;
}

double PlistValue::asDouble() const {
    // makeBoolean leaves the number fields at 0, so without this test true would read as 0.
    if (_type == Type::Boolean) return _boolean ? 1.0 : 0.0;
    return _real;
}

long long PlistValue::asInteger() const {
    if (_type == Type::Boolean) return _boolean ? 1 : 0;
    return _integer;
}

const PlistValue* PlistValue::find(const std::string& key) const {
    if (_type != Type::Dict) return nullptr;
    auto it = _dict.find(key);
    // Points into this dictionary's own map, so the pointer must not outlive it.
    return it == _dict.end() ? nullptr : &it->second;
}

const char* PlistValue::typeName(Type type) {
    switch (type) {
        case Type::Dict:
            return "dict";
        case Type::Array:
            return "array";
        case Type::String:
            return "string";
        case Type::Integer:
            return "integer";
        case Type::Real:
            return "real";
        case Type::Boolean:
            return "boolean";
        // None shares the final return, which also covers values outside the enum.
        case Type::None:
            break;
    }
    return "nothing";
}

}  // namespace engine

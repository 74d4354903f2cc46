/*
 * Parses JSON text into a JsonValue tree by feeding RapidJSON's SAX events to a builder. Scalars
 * pass through add, containers through open and close, and both end in place, which hands a
 * finished value to the innermost open container or makes it the root. The reader and the builder
 * share one stream, which is how the builder learns each value's offset. The finished tree is
 * moved to the caller only when the whole parse succeeds.
 */
#include "engine/ui/JsonTree.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include <climits>
#include <cstring>

namespace engine {

// A linear search in file order, so the first of several duplicate keys wins. The result points
// into this value's member list and lives no longer than that list; values that are not objects
// have no members and give null.
const JsonValue* JsonValue::find(std::string_view key) const {
    for (const auto& member : _members)
        if (member.first == key) return &member.second;
    return nullptr;
}

const char* JsonValue::describe(Type type) {
    switch (type) {
        case Type::Null:
            return "null";
        case Type::Bool:
            return "a boolean";
        case Type::Number:
            return "a number";
        case Type::String:
            return "a string";
        case Type::Array:
            return "an array";
        case Type::Object:
            return "an object";
    }
    return "a value";
}

// Receives RapidJSON's SAX events and builds the tree; containers under construction live on a
// stack and move into their parent when they close, so no pointer into a growing vector is kept.
class JsonTreeBuilder {
public:
    explicit JsonTreeBuilder(rapidjson::StringStream& stream) : _stream(stream) {}

    bool Null() { return add(JsonValue{}); }
    bool Bool(bool b) {
        JsonValue v;
        v._type = JsonValue::Type::Bool;
        v._bool = b;
        return add(std::move(v));
    }
    bool Int(int i) { return number(i, true); }
    // RapidJSON reports non-negative integers as unsigned, so a plain 5 arrives here. 2147483647
    // still counts as an int, 2147483648 does not.
    bool Uint(unsigned u) { return number(u, u <= static_cast<unsigned>(INT_MAX)); }
    // A double holds integers exactly only up to 2^53, so 9007199254740993 is stored as
    // 9007199254740992.
    bool Int64(int64_t i) { return number(static_cast<double>(i), false); }
    bool Uint64(uint64_t u) { return number(static_cast<double>(u), false); }
    bool Double(double d) { return number(d, false); }
    // RapidJSON sends this event only when asked to deliver numbers as strings, which parse does
    // not do.
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        JsonValue v;
        v._type = JsonValue::Type::String;
        // Assigning by length keeps any NUL that an escape put inside the string.
        v._string.assign(s, length);
        return add(std::move(v));
    }
    bool StartObject() { return open(JsonValue::Type::Object); }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        // The key waits in the slot of the innermost open object until place pairs it with its
        // value.
        _keys.back().assign(s, length);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(JsonValue::Type::Array); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    JsonValue& root() { return _root; }

private:
    bool number(double d, bool isInt) {
        JsonValue v;
        v._type = JsonValue::Type::Number;
        v._number = d;
        v._isInt = isInt;
        return add(std::move(v));
    }
    bool open(JsonValue::Type type) {
        JsonValue v;
        v._type = type;
        v._offset = _stream.Tell();
        _stack.push_back(std::move(v));
        // Arrays get a key slot too, though they never use it, so that _keys and _stack keep the
        // same depth and close can pop both.
        _keys.emplace_back();
        return true;
    }
    bool close() {
        // Taken off the stack before being placed, so that the top of both stacks is then the
        // parent and its pending key.
        JsonValue done = std::move(_stack.back());
        _stack.pop_back();
        _keys.pop_back();
        return place(std::move(done));
    }
    bool add(JsonValue v) {
        // A scalar's token has been read: its end is on the line it starts on.
        v._offset = _stream.Tell();
        return place(std::move(v));
    }
    bool place(JsonValue v) {
        if (_stack.empty()) {
            _root = std::move(v);
            return true;
        }
        JsonValue& parent = _stack.back();
        if (parent._type == JsonValue::Type::Array)
            parent._items.push_back(std::move(v));
        else
            parent._members.emplace_back(_keys.back(), std::move(v));
        return true;
    }

    rapidjson::StringStream& _stream;
    JsonValue _root;
    std::vector<JsonValue> _stack;
    std::vector<std::string> _keys;
};

bool JsonTree::parse(std::string_view text, JsonValue& root, std::string& error, size_t& errorOffset) {
    // Cleared first, so that neither failure return leaves an earlier tree behind.
    root = JsonValue{};
    // RapidJSON's string stream stops at a NUL byte; such a file is not text.
    if (const void* nul = std::memchr(text.data(), 0, text.size())) {
        error = "unexpected NUL byte";
        errorOffset = static_cast<size_t>(static_cast<const char*>(nul) - text.data());
        return false;
    }
    // A string_view need not end in NUL, but the stream reads until it meets one, so it gets a
    // terminated copy.
    std::string copy(text);
    rapidjson::StringStream stream(copy.c_str());
    JsonTreeBuilder builder(stream);
    rapidjson::Reader reader;
    rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseValidateEncodingFlag>(stream, builder);
    if (!result) {
        error = rapidjson::GetParseError_En(result.Code());
        errorOffset = result.Offset();
        return false;
    }
    root = std::move(builder.root());
    return true;
}

int JsonTree::lineOf(std::string_view text, size_t offset) {
    int line = 1;
    const size_t end = offset < text.size() ? offset : text.size();
    for (size_t i = 0; i < end; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

}  // namespace engine

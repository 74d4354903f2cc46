/*
 * Builds JSON lines by hand and writes them to a single file stream held in a function-local
 * static. A field's value becomes JSON text when its Value is constructed, so emit() just joins
 * ready pieces behind the frame number and event name. Until open() succeeds the stream is null
 * and emit() returns at once.
 */
#include "game/ui/EventLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "engine/core/Director.h"
#include "engine/ui/Utf8.h"

namespace {

std::unique_ptr<std::ofstream>& stream() {
    static std::unique_ptr<std::ofstream> out;
    return out;
}

}  // namespace

EventLog::Value::Value(const char* s) : json(quote(s ? s : "")) {}
EventLog::Value::Value(const std::string& s) : json(quote(s)) {}
EventLog::Value::Value(int v) : json(std::to_string(v)) {}
EventLog::Value::Value(int64_t v) : json(std::to_string(v)) {}
EventLog::Value::Value(uint64_t v) : json(std::to_string(v)) {}
EventLog::Value::Value(bool v) : json(v ? "true" : "false") {}
EventLog::Value::Value(std::nullptr_t) : json("null") {}
EventLog::Value::Value(const std::vector<int>& list) {
    json = "[";
    // The comma goes before each number but the first: {3, 5} gives [3,5], and an empty list gives
    // [].
    for (size_t i = 0; i < list.size(); ++i) json += (i ? "," : "") + std::to_string(list[i]);
    json += "]";
}

bool EventLog::open(const std::string& path, std::string* error) {
    close();
    auto out = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc | std::ios::binary);
    // close() has already run, so a failed open leaves no log at all and later emit() calls write
    // nothing.
    if (!*out) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    stream() = std::move(out);
    return true;
}

void EventLog::close() {
    stream().reset();
}

bool EventLog::isOpen() {
    return stream() != nullptr;
}

void EventLog::emit(const std::string& event, std::initializer_list<Field> fields) {
    std::ofstream* out = stream().get();
    if (!out) return;
    std::string line = "{\"frame\":" + std::to_string(engine::Director::getInstance()->getTotalFrames()) +
                       ",\"event\":" + quote(event);
    for (const Field& f : fields) line += "," + quote(f.key) + ":" + f.value.json;
    line += "}\n";
    *out << line;
    out->flush();
}

std::string EventLog::quote(const std::string& text) {
    const std::string clean = engine::Utf8::sanitize(text, false);
    std::string q = "\"";
    // Bytes are taken as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and pass
    // the c < 0x20 test; they are copied through unchanged.
    for (unsigned char c : clean) {
        switch (c) {
            case '"':
                q += "\\\"";
                break;
            case '\\':
                q += "\\\\";
                break;
            case '\n':
                q += "\\n";
                break;
            case '\t':
                q += "\\t";
                break;
            case '\r':
                q += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    q += buf;
                } else {
                    q += static_cast<char>(c);
                }
        }
    }
    return q + "\"";
}

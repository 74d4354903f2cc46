#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// EventLog writes the notable moments of a run as JSON lines, one object per moment with its
// frame, for tests and scripts that drive the game (`rackmoor --events FILE`, docs/events.md):
//   {"frame":12,"event":"dialog_open","kind":"tutorial"}
// Anyone records a moment with one call; without an open log the call costs a test and
// nothing is written:
//   EventLog::emit("toast", {{"text", text}});
// The frame is the director's frame count when the moment happens. Each line is flushed as it
// is written, so a run that stops early keeps what it reached. A class of static members; main
// thread only.
class EventLog {
public:
    // One field of a moment: a key and a JSON value (string, integer, boolean, null or a list
    // of integers).
    struct Value {
        Value(const char* s);
        Value(const std::string& s);
        Value(int v);
        Value(int64_t v);
        Value(uint64_t v);
        Value(bool v);
        Value(std::nullptr_t);
        Value(const std::vector<int>& list);
        std::string json;
    };
    struct Field {
        std::string key;
        Value value;
    };

    // Starts writing to path (replacing what it held); false with a reason in error when it
    // cannot be written. A log already open is closed first.
    static bool open(const std::string& path, std::string* error);
    static void close();
    static bool isOpen();

    // Records a moment named event with its fields, in order.
    static void emit(const std::string& event, std::initializer_list<Field> fields = {});

    // A string as a JSON string literal (quotes, backslashes and control bytes escaped; bytes
    // that are not valid UTF-8 dropped, so every line stays valid JSON).
    static std::string quote(const std::string& text);
};

#pragma once
// PlistWriter: builds an XML property list in the small subset our loaders read
// (dict, array, key, string, integer, real, true/false), indented one tab per level.

#include <filesystem>
#include <string>

class PlistWriter {
public:
    PlistWriter();

    // Containers: every begin has a matching end.
    void beginDict();
    void endDict();
    void beginArray();
    void endArray();
    // Values; inside a dict each value follows its key.
    void key(const std::string& name);
    void string(const std::string& value);
    void integer(long long value);
    void real(double value);
    void boolean(bool value);
    // Shorthands for key + value.
    void entry(const std::string& name, const std::string& value);
    void entry(const std::string& name, long long value);
    void entryReal(const std::string& name, double value);
    void entry(const std::string& name, bool value);

    // The document with the closing tag; write() saves it (creating folders), false on failure.
    std::string finish() const;
    bool write(const std::filesystem::path& path) const;

private:
    void line(const std::string& text);
    std::string text_;
    int depth_ = 1;
};

// Escapes &, <, > and quotes for XML text.
std::string xmlEscape(const std::string& text);

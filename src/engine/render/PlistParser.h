#pragma once

#include <string>
#include <string_view>

#include "engine/render/PlistValue.h"

namespace engine {

// Reads XML property lists (the format of sprite-frame atlases, animations and particle files).
// Understands dict, array, key, string, integer, real, true, false, date and data elements,
// comments, the XML declaration and the doctype, and the five named and numeric character
// entities. Errors carry "file:line:column: message"; nothing is thrown.
class PlistParser {
public:
    // Parses text; fileName only labels errors. On failure returns false, leaves out unchanged
    // and sets error.
    static bool parse(std::string_view text, const std::string& fileName, PlistValue& out,
                      std::string& error);
    // Reads and parses a file given by its full path.
    static bool parseFile(const std::string& fullPath, PlistValue& out, std::string& error);
    // Finds a resource by name on FileUtils' search paths and parses it; fullPath is set to the
    // file found (empty when none, with the error "<name>: file not found").
    static bool parseResource(const std::string& name, PlistValue& out, std::string& fullPath,
                              std::string& error);
};

}  // namespace engine

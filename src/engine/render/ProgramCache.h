#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/core/RefPtr.h"

namespace engine {

class ShaderProgram;

// Shader programs by name. The cache retains what it holds. The renderer adds its standard
// programs (see ProgramNames) when it starts; games add their own. Main thread only.
class ProgramCache {
public:
    static ProgramCache& getInstance();

    // Adds or replaces the program under name (retained; null removes the entry).
    void addProgram(ShaderProgram* program, const std::string& name);
    // The program under name, or null.
    ShaderProgram* getProgram(std::string_view name) const;
    void removeProgram(const std::string& name);
    // Releases every program (tests, shutdown).
    void removeAllPrograms();
    // Compiles the standard programs unless present.
    void loadDefaultPrograms();

private:
    ProgramCache() = default;
    std::map<std::string, RefPtr<ShaderProgram>, std::less<>> _programs;
};

}  // namespace engine

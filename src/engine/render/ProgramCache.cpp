/*
 * Keeps shader programs in one process-wide map from name to retained program. Lookups hand out a
 * borrowed pointer, and storing null under a name is the same as removing it. The standard
 * programs go in through the same add and get calls as any other, so a program already stored
 * under a standard name is left as it is.
 */
#include "engine/render/ProgramCache.h"

#include "engine/render/ShaderProgram.h"
#include "engine/render/StandardShaders.h"

namespace engine {

ProgramCache& ProgramCache::getInstance() {
    // Never destroyed: programs must not be released after the graphics context is gone.
    static ProgramCache* cache = new ProgramCache();
    return *cache;
}

void ProgramCache::addProgram(ShaderProgram* program, const std::string& name) {
    if (program)
        _programs[name] = program;
    else
        _programs.erase(name);
}

ShaderProgram* ProgramCache::getProgram(std::string_view name) const {
    auto it = _programs.find(name);
    return it == _programs.end() ? nullptr : it->second.get();
}

void ProgramCache::removeProgram(const std::string& name) {
    addProgram(nullptr, name);
}

void ProgramCache::removeAllPrograms() {
    // Emptied before the programs are released, so a program's teardown sees a consistent cache.
    auto programs = std::move(_programs);
    _programs.clear();
}

void ProgramCache::loadDefaultPrograms() {
    // Presence is all that is tested, not whether the program linked: a stored program that failed
    // to build is not compiled again by this call.
    if (!getProgram(ProgramNames::kPositionTextureColor)) {
        addProgram(ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                    StandardShaders::positionTextureColorFrag),
                   ProgramNames::kPositionTextureColor);
    }
    if (!getProgram(ProgramNames::kPositionColor)) {
        addProgram(ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                    StandardShaders::positionColorFrag),
                   ProgramNames::kPositionColor);
    }
}

}  // namespace engine

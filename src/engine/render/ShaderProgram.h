#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/render/GraphicsResource.h"

namespace engine {

// A linked GL program made from a vertex and a fragment shader source.
//
// Every program binds the same attribute slots (position, texture coordinate, colour) and gets
// the renderer's projection in "u_projection" and the node's texture in "u_texture" (unit 0).
// Compile or link failures keep the driver's log and leave the program unlinked; the renderer then
// draws with the plain sprite program instead, so a broken shader never hides a node. Without a
// GL device (headless) the sources are only stored. The sources are kept, so the program is built
// again after a lost context. Main thread only.
class ShaderProgram : public Ref, private GraphicsResource {
public:
    // Attribute slots bound before linking.
    enum Attribute { kPosition = 0, kTexCoord = 1, kColor = 2 };
    // Names of the attributes and built-in uniforms every program may use.
    static constexpr const char* kAttributePosition = "a_position";
    static constexpr const char* kAttributeTexCoord = "a_texCoord";
    static constexpr const char* kAttributeColor = "a_color";
    static constexpr const char* kUniformProjection = "u_projection";
    static constexpr const char* kUniformTexture = "u_texture";

    // A new autoreleased program; never null. Check isLinked() for the compile result.
    static ShaderProgram* createWithSources(const std::string& vertexSource,
                                            const std::string& fragmentSource);

    // Stores the sources and, with a GL device, compiles and links them. False on failure
    // (see getErrorLog) or when headless.
    bool initWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    // Compiles and links the stored sources again (after a lost context or to retry).
    bool reload();

    // State.
    bool isLinked() const { return _program != 0; }
    const std::string& getErrorLog() const { return _errorLog; }
    const std::string& getVertexSource() const { return _vertexSource; }
    const std::string& getFragmentSource() const { return _fragmentSource; }
    // The GL program name; 0 when not linked.
    unsigned getProgramName() const { return _program; }
    // How many times the program was linked; lets users notice a rebuild.
    int getGeneration() const { return _generation; }

    // Merging: when on, sprites drawn with different ProgramStates of this program may share one
    // draw call, their uniforms travelling with their vertices (see MergedProgram). Off by default.
    void setStatesMergeable(bool mergeable) { _statesMergeable = mergeable; }
    bool areStatesMergeable() const { return _statesMergeable; }

    // Uniform location by name (cached); -1 when the program has no such active uniform.
    int getUniformLocation(std::string_view name);
    // Makes the program current. Only while linked.
    void use() const;

    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

protected:
    ShaderProgram();
    ~ShaderProgram() override;

private:
    void releaseDeviceObjects(bool contextAlive) override;
    void recreateDeviceObjects() override;
    bool build();
    unsigned compile(unsigned type, const std::string& source, const char* label);

    std::string _vertexSource;
    std::string _fragmentSource;
    std::string _errorLog;
    unsigned _program = 0;
    int _generation = 0;
    bool _statesMergeable = false;
    std::map<std::string, int, std::less<>> _locations;
};

}  // namespace engine

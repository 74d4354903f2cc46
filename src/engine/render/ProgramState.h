#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class ShaderProgram;
class Texture2D;

// The uniform values one node draws its program with (a ball's rotation, a blur's direction).
// Values are kept by name and applied whenever the renderer draws with this state, so they
// survive a rebuild of the program. Nodes with different states never share a draw call.
// Main thread only.
class ProgramState : public Ref {
public:
    // A new autoreleased state for the program (retained by the state; must not be null).
    static ProgramState* create(ShaderProgram* program);

    ShaderProgram* getProgram() const { return _program; }

    // Uniform setters; a name the program does not use is kept and ignored when drawing.
    void setUniformFloat(const std::string& name, float value);
    void setUniformVec2(const std::string& name, float x, float y);
    void setUniformVec3(const std::string& name, float x, float y, float z);
    void setUniformVec4(const std::string& name, float x, float y, float z, float w);
    // A 4×4 matrix in column-major order (as GL expects).
    void setUniformMat4(const std::string& name, const float* columnMajor16);
    // A texture bound to its own unit (1, 2, ...) while drawing; retained by the state.
    void setUniformTexture(const std::string& name, Texture2D* texture);

    // Reading back (tests and effects): false when the name was never set with that kind.
    bool getUniformFloat(const std::string& name, float& value) const;
    bool getUniformFloats(const std::string& name, std::vector<float>& values) const;
    Texture2D* getUniformTexture(const std::string& name) const;
    // Whether any texture was set (such states always draw on their own).
    bool hasTextureUniforms() const;
    // The values of the uniform `name` when it holds exactly `floats` floats, else null; valid
    // until the uniform is next set. Allocates nothing.
    const float* findValues(const std::string& name, int floats) const;
    // Counts the changes of any value (setting the same value again is no change), so the
    // renderer can tell a frame whose uniforms moved from a still one.
    uint64_t getVersion() const { return _version; }

    // Sends every value to the program, which must be the current GL program. Renderer only.
    void apply() const;

    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

protected:
    explicit ProgramState(ShaderProgram* program);
    ~ProgramState() override;

private:
    uint64_t _version = 0;
    enum class Kind { Float, Vec2, Vec3, Vec4, Mat4, Texture };
    struct Uniform {
        std::string name;
        Kind kind;
        std::array<float, 16> values;
        Texture2D* texture;
    };
    Uniform& slot(const std::string& name, Kind kind);
    void setValues(const std::string& name, Kind kind, const float* values, size_t count);
    const Uniform* findUniform(const std::string& name) const;

    ShaderProgram* _program;
    std::vector<Uniform> _uniforms;
};

}  // namespace engine

#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class ProgramState;
class ShaderProgram;
class Texture2D;

// The variant of a program that lets sprites with different ProgramStates share a draw call.
//
// The fragment shader runs unchanged except for where its values come from: every per-node
// uniform (float, vec2, vec3, vec4 or mat4) becomes a varying that a generated vertex shader
// copies from uniform arrays, one element per sprite of the run, and "u_texture" reads from the
// sprite's own texture among up to getTextureUnits() bound at once (kMaxTextures, or fewer when
// the device has fewer units). The renderer marks each sprite's
// vertices with its place in the run by adding twice that place to the texture coordinate u
// (u stays within 0..1 for one picture), which the vertex shader takes off again. Only programs
// built on the standard vertex shader, with one sampler "u_texture" and no other kinds of
// uniforms qualify. Made and owned by the Renderer; main thread only.
class MergedProgram {
public:
    static constexpr int kMaxMembers = 16;
    static constexpr int kMaxTextures = 8;

    // One per-node uniform: its name and number of floats (1, 2, 3, 4 or 16).
    struct Uniform {
        std::string name;
        int floats;
    };

    // The variant of base, or null when base does not qualify. With a GL device the variant is
    // compiled now; a driver that refuses it also gives null (runs then stay one per state).
    static std::unique_ptr<MergedProgram> create(ShaderProgram* base);
    // Generates the variant's sources from the base fragment shader for `textures` samplers
    // (1..kMaxTextures); false when it does not qualify.
    static bool makeSources(const std::string& baseVertex, const std::string& baseFragment,
                            std::string& vertex, std::string& fragment, std::vector<Uniform>& uniforms,
                            int textures = kMaxTextures);
    ~MergedProgram();
    MergedProgram(const MergedProgram&) = delete;
    MergedProgram& operator=(const MergedProgram&) = delete;

    ShaderProgram* getBase() const { return _base; }
    ShaderProgram* getVariant() const { return _variant; }
    const std::vector<Uniform>& getUniforms() const { return _uniforms; }
    // Different textures one run may hold.
    int getTextureUnits() const { return _textures; }
    // Whether the variant still works (after a lost context it is rebuilt from its sources).
    bool isUsable() const;
    // Whether the base program has been drawn once beside the variant since the variant was last
    // linked (see Renderer::warmBase); a rebuilt context compiles again.
    bool isBaseWarm() const;
    void setBaseWarm();

    // Makes the variant current and sends the projection, each member's values (a value a member
    // never set is sent as zeros) and its texture unit, and binds textures[i] to unit i.
    // memberUnits[i] is the unit of member i. GL only.
    void apply(const float* projection, const std::vector<ProgramState*>& members,
               const std::vector<int>& memberUnits, const std::vector<Texture2D*>& textures) const;

private:
    MergedProgram() = default;
    // The variant's uniform locations, looked up once per link (names are built as strings).
    void findLocations() const;

    ShaderProgram* _base = nullptr;     // retained
    ShaderProgram* _variant = nullptr;  // retained; null headless
    std::vector<Uniform> _uniforms;
    int _textures = kMaxTextures;
    int _warmGeneration = -1;
    mutable int _locationsGeneration = -1;
    mutable int _projectionLocation = -1;
    mutable int _textureLocations[kMaxTextures] = {};
    mutable int _unitLocations[kMaxMembers] = {};
    mutable std::vector<int> _valueLocations;  // [member * uniforms + uniform]
};

}  // namespace engine

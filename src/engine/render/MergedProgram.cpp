/*
 * Builds and feeds a shader variant that draws sprites with different uniform values and textures
 * in one call. makeSources rewrites the base program: each plain uniform becomes an array in the
 * vertex shader, indexed by a member slot hidden in the texture coordinate, and reaches the
 * fragment code as a varying of the same name. create compiles the result when a device is present
 * and keeps references to both programs. For each run, apply binds the textures and fills the
 * arrays from the members' program states, using locations that findLocations caches per program
 * generation.
 */
#include "engine/render/MergedProgram.h"

#include <algorithm>
#include <regex>

#include "engine/render/GLIncludes.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/ProgramState.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/StandardShaders.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

constexpr const char* kUnitVarying = "rackmoor_unit_v";
constexpr const char* kUnitArray = "rackmoor_unit";

// Zero marks a type that cannot be merged, such as an int or a bool, and makes makeSources refuse
// the shader.
int floatsOf(const std::string& type) {
    if (type == "float") return 1;
    if (type == "vec2") return 2;
    if (type == "vec3") return 3;
    if (type == "vec4") return 4;
    if (type == "mat4") return 16;
    return 0;
}

// The array needs a name of its own, because the varying takes over the uniform's name so that the
// fragment code can stay as written.
std::string arrayName(const std::string& name) {
    return name + "_m";
}

}  // namespace

// Works on text alone and needs no GL. The generated vertex shader replaces the base's, so only
// the standard one is accepted. On false, vertex and fragment are untouched, but uniforms may
// already be cleared or partly filled.
bool MergedProgram::makeSources(const std::string& baseVertex, const std::string& baseFragment,
                                std::string& vertex, std::string& fragment, std::vector<Uniform>& uniforms,
                                int textures) {
    if (baseVertex != StandardShaders::positionTextureColorVert || textures < 1 || textures > kMaxTextures)
        return false;
    uniforms.clear();
    // Matches only a type, one name and a semicolon. An array, a list of names or a precision
    // qualifier does not match, stays in the body and is caught by the count further down.
    static const std::regex declaration(R"(uniform\s+(\w+)\s+(\w+)\s*;)");
    std::string body;
    bool sampler = false;
    auto last = baseFragment.cbegin();
    for (std::sregex_iterator it(baseFragment.begin(), baseFragment.end(), declaration), end; it != end;
         ++it) {
        const std::smatch& m = *it;
        body.append(last, m[0].first);
        last = m[0].second;
        const std::string type = m[1].str(), name = m[2].str();
        if (type == "sampler2D") {
            // The generated sampling function stands in for a single picture, so a second sampler
            // or one with another name cannot be merged.
            if (name != ShaderProgram::kUniformTexture || sampler) return false;
            sampler = true;
            // The sprite's own texture among those bound for the run.
            std::string replacement;
            for (int t = 0; t < textures; ++t)
                replacement += "uniform sampler2D u_texture" + std::to_string(t) + ";\n";
            replacement +=
                std::string("varying float ") + kUnitVarying + ";\nvec4 rackmoor_sample(vec2 p) {\n";
            // Thresholds lie halfway between unit numbers, so a slightly inexact interpolated
            // value still picks the right texture. With three textures, below 0.5 reads the first,
            // below 1.5 the second, and the rest fall through to the third.
            for (int t = 0; t < textures - 1; ++t)
                replacement += "    if (" + std::string(kUnitVarying) + " < " + std::to_string(t) +
                               ".5) return texture2D(u_texture" + std::to_string(t) + ", p);\n";
            replacement += "    return texture2D(u_texture" + std::to_string(textures - 1) + ", p);\n}\n";
            // Must follow the function above: its own calls still reach the built-in texture2D,
            // while those in the shader code after this line are redirected. The sampler argument
            // is dropped.
            replacement += "#define texture2D(s, p) rackmoor_sample(p)\n";
            body += replacement;
            continue;
        }
        const int floats = floatsOf(type);
        if (floats == 0) return false;
        uniforms.push_back({name, floats});
        body += "varying " + type + " " + name + ";";
    }
    body.append(last, baseFragment.cend());
    // Anything else declared as a uniform (arrays, lists, other kinds) is not supported: only the
    // generated sampler lines may remain.
    if (!sampler) return false;
    static const std::regex word(R"(\buniform\b)");
    // With three textures exactly three uses of the word may remain. A leftover declaration makes
    // four and refuses the shader, as does the word in a comment.
    if (std::distance(std::sregex_iterator(body.begin(), body.end(), word), std::sregex_iterator()) !=
        textures)
        return false;

    const std::string n = std::to_string(kMaxMembers);
    vertex =
        "attribute vec4 a_position;\n"
        "attribute vec2 a_texCoord;\n"
        "attribute vec4 a_color;\n"
        "uniform mat4 u_projection;\n"
        "varying vec4 v_color;\n"
        "varying vec2 v_texCoord;\n"
        "uniform float " +
        std::string(kUnitArray) + "[" + n + "];\nvarying float " + kUnitVarying + ";\n";
    std::string copies;
    for (const Uniform& u : uniforms) {
        std::string type = u.floats == 1    ? "float"
                           : u.floats == 16 ? "mat4"
                                            : "vec" + std::to_string(u.floats);
        vertex += "uniform " + type + " " + arrayName(u.name) + "[" + n + "];\nvarying " + type + " " +
                  u.name + ";\n";
        copies += "    " + u.name + " = " + arrayName(u.name) + "[i];\n";
    }
    // The x coordinate carries slot * 2 plus the real coordinate: 6.25 means slot 3 and 0.25. A
    // step of 2 keeps a coordinate of exactly 1 in its own slot, since 7 * 0.5 still floors to 3.
    // The vertices of a triangle must share a slot, or the varyings would blend between members.
    vertex +=
        "void main() {\n"
        "    gl_Position = u_projection * a_position;\n"
        "    v_color = a_color;\n"
        "    float slot = floor(a_texCoord.x * 0.5);\n"
        "    v_texCoord = vec2(a_texCoord.x - slot * 2.0, a_texCoord.y);\n"
        "    int i = int(slot);\n"
        "    " +
        std::string(kUnitVarying) + " = " + kUnitArray + "[i];\n" + copies + "}\n";
    fragment = body;
    return true;
}

// Gives null when the base cannot be merged or the variant does not link. Without a device the
// object is still made, but has no variant.
std::unique_ptr<MergedProgram> MergedProgram::create(ShaderProgram* base) {
    if (!base) return nullptr;
    const bool device = GraphicsResource::isDeviceAvailable();
    // As many samplers as the device binds at once, up to kMaxTextures: more would not link.
    int units = kMaxTextures;
    if (device) {
        GLint available = 0;
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &available);
        units = std::clamp(static_cast<int>(available), 1, kMaxTextures);
    }
    std::string vertex, fragment;
    std::vector<Uniform> uniforms;
    if (!makeSources(base->getVertexSource(), base->getFragmentSource(), vertex, fragment, uniforms, units))
        return nullptr;
    std::unique_ptr<MergedProgram> merged(new MergedProgram());
    merged->_uniforms = std::move(uniforms);
    merged->_textures = units;
    merged->_base = base;
    base->retain();
    if (device) {
        ShaderProgram* variant = ShaderProgram::createWithSources(vertex, fragment);
        // Leaving here destroys merged, whose destructor gives back the reference to base taken
        // above.
        if (!variant || !variant->isLinked()) return nullptr;
        variant->retain();
        merged->_variant = variant;
    }
    return merged;
}

MergedProgram::~MergedProgram() {
    if (_variant) _variant->release();
    if (_base) _base->release();
}

void MergedProgram::findLocations() const {
    ShaderProgram* program = _variant;
    // Locations belong to one linked program, so they are looked up again only when its generation
    // changes, not on every run.
    if (_locationsGeneration == program->getGeneration()) return;
    _locationsGeneration = program->getGeneration();
    _projectionLocation = program->getUniformLocation(ShaderProgram::kUniformProjection);
    for (int t = 0; t < _textures; ++t)
        _textureLocations[t] = program->getUniformLocation("u_texture" + std::to_string(t));
    // One flat table, member by member: with 3 uniforms, uniform 1 of member 2 sits at 2 * 3 + 1 =
    // 7. The table in apply is read with the same formula.
    _valueLocations.assign(static_cast<size_t>(kMaxMembers) * _uniforms.size(), -1);
    for (int i = 0; i < kMaxMembers; ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        _unitLocations[i] = program->getUniformLocation(std::string(kUnitArray) + index);
        for (size_t k = 0; k < _uniforms.size(); ++k)
            _valueLocations[i * _uniforms.size() + k] =
                program->getUniformLocation(arrayName(_uniforms[k].name) + index);
    }
}

bool MergedProgram::isBaseWarm() const {
    // Tied to the generation, so the mark lapses by itself once the variant's generation changes.
    return _variant && _warmGeneration == _variant->getGeneration();
}

void MergedProgram::setBaseWarm() {
    if (_variant) _warmGeneration = _variant->getGeneration();
}

bool MergedProgram::isUsable() const {
    return !GraphicsResource::isDeviceAvailable() || (_variant && _variant->isLinked());
}

// Needs the variant and a current GL context. memberUnits must have an entry for each member used,
// and a member's position in the list must equal the slot written into its vertices.
void MergedProgram::apply(const float* projection, const std::vector<ProgramState*>& members,
                          const std::vector<int>& memberUnits,
                          const std::vector<Texture2D*>& textures) const {
    ShaderProgram* program = _variant;
    program->use();
    findLocations();
    int location = _projectionLocation;
    if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, projection);
    // Units the run does not use get its first texture, not none: a software rasteriser compiles
    // its pixel code for the kinds of textures bound, so every run, however many pictures it has,
    // then uses the code compiled for the first one instead of stopping a frame to compile anew.
    const unsigned fallback = !textures.empty() && textures[0] ? textures[0]->getName() : 0;
    for (int t = 0; t < _textures; ++t) {
        location = _textureLocations[t];
        if (location >= 0) glUniform1i(location, t);
        glActiveTexture(GL_TEXTURE0 + t);
        glBindTexture(GL_TEXTURE_2D, t < static_cast<int>(textures.size()) && textures[t]
                                         ? textures[t]->getName()
                                         : fallback);
    }
    // Leaves unit 0 active, so a later bind that does not choose a unit lands there and not on the
    // last one used above.
    glActiveTexture(GL_TEXTURE0);

    static const float kZeros[16] = {};
    // Members beyond kMaxMembers have no array element and are skipped, so a run must be split
    // before that.
    for (size_t i = 0; i < members.size() && i < static_cast<size_t>(kMaxMembers); ++i) {
        location = _unitLocations[i];
        if (location >= 0) glUniform1f(location, static_cast<float>(memberUnits[i]));
        for (size_t k = 0; k < _uniforms.size(); ++k) {
            const Uniform& u = _uniforms[k];
            location = _valueLocations[i * _uniforms.size() + k];
            if (location < 0) continue;
            const float* v = members[i] ? members[i]->findValues(u.name, u.floats) : nullptr;
            // GL keeps uniform values between draws, so skipping a missing value would show what
            // an earlier run left in this slot. Sixteen zeros cover the largest type.
            if (!v) v = kZeros;
            switch (u.floats) {
                case 1:
                    glUniform1fv(location, 1, v);
                    break;
                case 2:
                    glUniform2fv(location, 1, v);
                    break;
                case 3:
                    glUniform3fv(location, 1, v);
                    break;
                case 4:
                    glUniform4fv(location, 1, v);
                    break;
                // Only 16 floats can arrive here, as floatsOf yields no other size beyond 4.
                default:
                    glUniformMatrix4fv(location, 1, GL_FALSE, v);
                    break;
            }
        }
    }
}

}  // namespace engine

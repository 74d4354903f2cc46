/*
 * Holds named uniform values in a small vector and sends them to GL at draw time. Setters go
 * through slot, which finds or appends the entry for a name and fixes its kind; the value is then
 * written, and the version goes up if something changed. Readers search the same vector and check
 * the kind before handing anything out. Locations are looked up by name on each apply, so no
 * stored value is tied to one build of the program. The program and the textures are retained by
 * hand and released in the destructor.
 */
#include "engine/render/ProgramState.h"

#include <algorithm>

#include "engine/render/GLIncludes.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture2D.h"

namespace engine {

ProgramState* ProgramState::create(ShaderProgram* program) {
    if (!program) return nullptr;
    auto* state = new ProgramState(program);
    state->autorelease();
    return state;
}

// Dereferences program at once, so null has to be stopped earlier, as create does.
ProgramState::ProgramState(ShaderProgram* program) : _program(program) {
    _program->retain();
}

ProgramState::~ProgramState() {
    for (Uniform& u : _uniforms) {
        if (u.texture) u.texture->release();
    }
    _program->release();
}

// Finds the entry by linear search or appends a new one. The reference points into _uniforms, so
// it holds only until the next append.
ProgramState::Uniform& ProgramState::slot(const std::string& name, Kind kind) {
    for (Uniform& u : _uniforms) {
        if (u.name == name) {
            // Leaving the texture kind drops the reference now; otherwise the entry would keep
            // alive a texture it no longer draws.
            if (u.kind == Kind::Texture && kind != Kind::Texture && u.texture) {
                u.texture->release();
                u.texture = nullptr;
            }
            // A new kind counts as a change even when the floats compare equal, as from Float 0 to
            // Vec2 (0, 0).
            if (u.kind != kind) ++_version;
            u.kind = kind;
            return u;
        }
    }
    ++_version;
    // The empty braces zero all sixteen floats, so setValues compares a first value with zeros,
    // not with garbage.
    _uniforms.push_back(Uniform{name, kind, {}, nullptr});
    return _uniforms.back();
}

const ProgramState::Uniform* ProgramState::findUniform(const std::string& name) const {
    for (const Uniform& u : _uniforms) {
        if (u.name == name) return &u;
    }
    return nullptr;
}

// At most 16 floats fit. Those past count keep what an earlier, wider kind left there, so readers
// must go by the kind and not by the array's size.
void ProgramState::setValues(const std::string& name, Kind kind, const float* values, size_t count) {
    Uniform& u = slot(name, kind);
    // A new value may change the screen without moving a vertex; the same value again does not.
    if (!std::equal(values, values + count, u.values.begin())) ++_version;
    std::copy(values, values + count, u.values.begin());
}

void ProgramState::setUniformFloat(const std::string& name, float value) {
    setValues(name, Kind::Float, &value, 1);
}

void ProgramState::setUniformVec2(const std::string& name, float x, float y) {
    const float v[2] = {x, y};
    setValues(name, Kind::Vec2, v, 2);
}

void ProgramState::setUniformVec3(const std::string& name, float x, float y, float z) {
    const float v[3] = {x, y, z};
    setValues(name, Kind::Vec3, v, 3);
}

void ProgramState::setUniformVec4(const std::string& name, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    setValues(name, Kind::Vec4, v, 4);
}

void ProgramState::setUniformMat4(const std::string& name, const float* columnMajor16) {
    setValues(name, Kind::Mat4, columnMajor16, 16);
}

void ProgramState::setUniformTexture(const std::string& name, Texture2D* texture) {
    Uniform& u = slot(name, Kind::Texture);
    if (u.texture != texture) ++_version;
    // Retained before the old one is released, so setting the texture already held cannot drop its
    // last reference in between.
    if (texture) texture->retain();
    if (u.texture) u.texture->release();
    u.texture = texture;
}

bool ProgramState::getUniformFloat(const std::string& name, float& value) const {
    const Uniform* u = findUniform(name);
    if (!u || u->kind != Kind::Float) return false;
    value = u->values[0];
    return true;
}

bool ProgramState::getUniformFloats(const std::string& name, std::vector<float>& values) const {
    const Uniform* u = findUniform(name);
    if (!u || u->kind == Kind::Texture) return false;
    size_t count = u->kind == Kind::Float  ? 1
                   : u->kind == Kind::Vec2 ? 2
                   : u->kind == Kind::Vec3 ? 3
                   : u->kind == Kind::Vec4 ? 4
                                           : 16;
    values.assign(u->values.begin(), u->values.begin() + count);
    return true;
}

// The width must match exactly: a Vec2 entry answers to 2 and gives null for 1 or 4.
const float* ProgramState::findValues(const std::string& name, int floats) const {
    const Uniform* u = findUniform(name);
    if (!u || u->kind == Kind::Texture) return nullptr;
    const int count = u->kind == Kind::Float  ? 1
                      : u->kind == Kind::Vec2 ? 2
                      : u->kind == Kind::Vec3 ? 3
                      : u->kind == Kind::Vec4 ? 4
                                              : 16;
    return count == floats ? u->values.data() : nullptr;
}

bool ProgramState::hasTextureUniforms() const {
    for (const Uniform& u : _uniforms)
        if (u.kind == Kind::Texture) return true;
    return false;
}

Texture2D* ProgramState::getUniformTexture(const std::string& name) const {
    const Uniform* u = findUniform(name);
    return u && u->kind == Kind::Texture ? u->texture : nullptr;
}

void ProgramState::apply() const {
    // Unit 0 is left to the batch's main texture. Two texture uniforms take units 1 and 2, in the
    // order of their entries.
    int unit = 1;
    for (const Uniform& u : _uniforms) {
        int location = _program->getUniformLocation(u.name);
        // A negative location means the program has no such active uniform; skipping it uses up no
        // texture unit either.
        if (location < 0) continue;
        const float* v = u.values.data();
        switch (u.kind) {
            case Kind::Float:
                glUniform1f(location, v[0]);
                break;
            case Kind::Vec2:
                glUniform2f(location, v[0], v[1]);
                break;
            case Kind::Vec3:
                glUniform3f(location, v[0], v[1], v[2]);
                break;
            case Kind::Vec4:
                glUniform4f(location, v[0], v[1], v[2], v[3]);
                break;
            case Kind::Mat4:
                glUniformMatrix4fv(location, 1, GL_FALSE, v);
                break;
            case Kind::Texture:
                glActiveTexture(GL_TEXTURE0 + unit);
                // A null texture binds name 0, so the sampler does not read what an earlier draw
                // left on this unit.
                glBindTexture(GL_TEXTURE_2D, u.texture ? u.texture->getName() : 0);
                glUniform1i(location, unit);
                ++unit;
                break;
        }
    }
    // Later glBindTexture calls act on the active unit, so unit 0 is made active again.
    if (unit > 1) glActiveTexture(GL_TEXTURE0);
}

}  // namespace engine

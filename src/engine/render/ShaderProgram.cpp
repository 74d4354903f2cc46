/*
 * Turns the stored pair of shader sources into a GL program and keeps its name, uniform locations
 * and error log. First use and recreation after a lost context both go through reload, which drops
 * the old program and then lets build compile, bind and link a new one. _program stays 0 until a
 * link succeeds, so the other methods test it before touching GL.
 */
#include "engine/render/ShaderProgram.h"

#include <cstdio>
#include <vector>

#include "engine/render/GLIncludes.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length counts the closing zero, so 1 means an empty log.
    if (length <= 1) return {};
    std::vector<char> text(static_cast<size_t>(length));
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

}  // namespace

ShaderProgram::ShaderProgram() : GraphicsResource(Phase::Program) {}

ShaderProgram::~ShaderProgram() {
    releaseDeviceObjects(GraphicsResource::isDeviceAvailable());
}

ShaderProgram* ShaderProgram::createWithSources(const std::string& vertexSource,
                                                const std::string& fragmentSource) {
    auto* program = new ShaderProgram();
    program->initWithSources(vertexSource, fragmentSource);
    program->autorelease();
    return program;
}

bool ShaderProgram::initWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    _vertexSource = vertexSource;
    _fragmentSource = fragmentSource;
    return reload();
}

bool ShaderProgram::reload() {
    // Releasing first means that a failed rebuild leaves the program unlinked instead of running
    // on the old one.
    releaseDeviceObjects(GraphicsResource::isDeviceAvailable());
    if (!GraphicsResource::isDeviceAvailable()) return false;
    return build();
}

// Returns 0 on failure, which GL never uses as a shader name, and appends to the log so that build
// can report both stages.
unsigned ShaderProgram::compile(unsigned type, const std::string& source, const char* label) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        _errorLog += std::string(label) + " shader: " + infoLog(shader, false) + "\n";
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool ShaderProgram::build() {
    _errorLog.clear();
    GLuint vs = compile(GL_VERTEX_SHADER, _vertexSource, "vertex");
    GLuint fs = compile(GL_FRAGMENT_SHADER, _fragmentSource, "fragment");
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        std::fprintf(stderr, "ShaderProgram: compile failed:\n%s", _errorLog.c_str());
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Slots take effect only at link time, so they must be bound before glLinkProgram.
    glBindAttribLocation(program, kPosition, kAttributePosition);
    glBindAttribLocation(program, kTexCoord, kAttributeTexCoord);
    glBindAttribLocation(program, kColor, kAttributeColor);
    glLinkProgram(program);
    // The linked program no longer needs its shaders, and a shader still attached would outlive
    // its deletion.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        _errorLog += "link: " + infoLog(program, true) + "\n";
        glDeleteProgram(program);
        std::fprintf(stderr, "ShaderProgram: link failed:\n%s", _errorLog.c_str());
        return false;
    }
    _program = program;
    ++_generation;
    Renderer::noteContentChanged();
    // The node texture always sits on unit 0.
    glUseProgram(program);
    // glUniform1i writes to the current program, hence the glUseProgram above. The location is -1
    // when the shaders do not use the texture.
    GLint sampler = glGetUniformLocation(program, kUniformTexture);
    if (sampler >= 0) glUniform1i(sampler, 0);
    return true;
}

int ShaderProgram::getUniformLocation(std::string_view name) {
    if (!_program) return -1;
    auto it = _locations.find(name);
    if (it != _locations.end()) return it->second;
    // GL needs a zero-terminated name, which a string_view does not promise. A -1 is cached too,
    // so an absent uniform is looked up once per link.
    const std::string key(name);
    int location = glGetUniformLocation(_program, key.c_str());
    _locations.emplace(key, location);
    return location;
}

void ShaderProgram::use() const {
    if (_program) glUseProgram(_program);
}

// Without a live context the name is only forgotten. Locations belong to one link, so they go with
// it.
void ShaderProgram::releaseDeviceObjects(bool contextAlive) {
    if (_program && contextAlive) glDeleteProgram(_program);
    _program = 0;
    _locations.clear();
}

void ShaderProgram::recreateDeviceObjects() {
    if (!_vertexSource.empty()) reload();
}

}  // namespace engine

#pragma once

namespace engine {

// The engine's own shader sources. They compile as GLSL 1.10/1.20 and as GLSL ES 1.00: no
// #version line, precision only under GL_ES.
namespace StandardShaders {

// Vertex shader for position, texture coordinate and colour. Vertices arrive already in world
// space (the renderer transforms them on the CPU to batch them), so it applies only the
// projection "u_projection"; it passes "v_texCoord" and "v_color" on.
extern const char* const positionTextureColorVert;
// Texture times vertex colour ("u_texture").
extern const char* const positionTextureColorFrag;
// Vertex colour only (lines, shapes).
extern const char* const positionColorFrag;

}  // namespace StandardShaders

// Names under which the renderer keeps its programs in the program cache.
namespace ProgramNames {
inline constexpr const char* kPositionTextureColor = "engine.positionTextureColor";
inline constexpr const char* kPositionColor = "engine.positionColor";
}  // namespace ProgramNames

}  // namespace engine
